#include "stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace quintet::selfplay {
namespace {

volatile sig_atomic_t caught_signal = 0;
std::atomic<bool> stop_flag{false};
int wake_pipe[2] = {-1, -1};

// What a handler may do: set a flag and write to a pipe (async-signal-safe). The pipe is
// non-blocking, so a full pipe (it is never read) cannot block the handler.
void wake() {
    const int saved = errno;
    if (wake_pipe[1] >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(wake_pipe[1], "x", 1);
    }
    errno = saved;
}

void on_signal(int signal) {
    caught_signal = signal;
    stop_flag.store(true);
    wake();
}

}  // namespace

bool install_stop_handlers() {
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);  // the terminal went away: the engines must not stay behind
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    return true;
}

int stop_wake_fd() { return wake_pipe[0]; }

void request_stop() {
    stop_flag.store(true);
    wake();
}

bool stop_requested() { return stop_flag.load(); }

int stop_signal() { return caught_signal; }

}  // namespace quintet::selfplay
