/*
 * Runs the engine as a child process whose stdin, stdout and stderr are pipes, and talks to it
 * under deadlines. A record is filled by starting the child; after that, sending, reading and
 * waiting all go through one poll step that moves arriving output into the record's two buffers.
 * Because of this, output that arrives during a write or a wait is kept for a later read. Each
 * descriptor in the record is set to -1 once closed, and the exited flag marks a child that has
 * been reaped, so cleanup can run after any of the other calls.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

extern char** environ;

namespace quintet::test {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

// Never negative: poll takes a negative timeout as "wait forever", which would defeat the
// deadline.
int ms_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Resetting to -1 makes a second close harmless, even if the number has since been given to
// another file.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads what is available on fd into `into`; false once the writer has closed its end.
bool drain(int fd, std::string& into) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // Nothing more to read for now, but the writer is still there. Other errors count as the
        // end of the stream.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// One poll over the child's output pipes (and its input pipe when `want_write`),
// buffering whatever arrived. True when the input pipe can take more bytes.
bool pump(EngineProcess& e, int timeout_ms, bool want_write) {
    pollfd fds[3];
    int count = 0;
    // Closed pipes are left out of the array, so positions vary: with stdout closed and stderr
    // open, err_slot is 0 and in_slot is 1.
    int out_slot = -1, err_slot = -1, in_slot = -1;
    if (e.out_fd >= 0) {
        out_slot = count;
        fds[count++] = {e.out_fd, POLLIN, 0};
    }
    if (e.err_fd >= 0) {
        err_slot = count;
        fds[count++] = {e.err_fd, POLLIN, 0};
    }
    if (want_write && e.in_fd >= 0) {
        in_slot = count;
        fds[count++] = {e.in_fd, POLLOUT, 0};
    }
    if (count == 0) return false;
    const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
    if (ready <= 0) return false;
    // Any event leads to a read, not just POLLIN: a hang-up may come alone, and only the read of 0
    // bytes shows the end.
    if (out_slot >= 0 && fds[out_slot].revents != 0 && !drain(e.out_fd, e.out_buffer)) {
        close_fd(e.out_fd);
        e.out_closed = true;
    }
    if (err_slot >= 0 && fds[err_slot].revents != 0 && !drain(e.err_fd, e.err_text)) close_fd(e.err_fd);
    return in_slot >= 0 && fds[in_slot].revents != 0;
}

// Close-on-exec keeps these ends out of other children. With two engines running, the second would
// otherwise hold the first one's stdin open, and closing it here would not end that input.
bool make_pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

EngineProcess::~EngineProcess() { kill_engine(*this); }

// The parent gives up its copies of the child's ends after the spawn; while it held the write end
// of stdout, a read would never see the end of output.
bool start_engine(EngineProcess& e, const char* path, std::string& error) {
    // A child that dies while we write must show up as a failed write, not kill the test run.
    std::signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (!make_pipe(in_pipe)) {
        error = std::strerror(errno);
        return false;
    }
    if (!make_pipe(out_pipe)) {
        error = std::strerror(errno);
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return false;
    }
    if (!make_pipe(err_pipe)) {
        error = std::strerror(errno);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) ::close(fd);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the child keeps exactly 0, 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    char* argv[] = {const_cast<char*>(path), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // posix_spawn returns the error number itself, so rc is used here and not errno.
    if (rc != 0) {
        error = std::string("cannot start ") + path + ": " + std::strerror(rc);
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return false;
    }
    e.pid = pid;
    e.in_fd = in_pipe[1];
    e.out_fd = out_pipe[0];
    e.err_fd = err_pipe[0];
    // drain reads until the pipe is empty, so on a blocking descriptor it would hang there past
    // the deadline.
    for (int fd : {e.in_fd, e.out_fd, e.err_fd}) set_nonblocking(fd);
    return true;
}

// Output is collected while stdin is full; otherwise a child blocked on its own full stdout would
// never get back to reading. On failure, part of the text may already have been sent.
bool send_text(EngineProcess& e, std::string_view text, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    while (!text.empty()) {
        if (e.in_fd < 0) return false;
        const ssize_t n = ::write(e.in_fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // EPIPE: the child is gone
        if (ms_until(deadline) == 0) return false;
        pump(e, ms_until(deadline), true);
    }
    return true;
}

// Buffered lines come first, even with a timeout of 0 or after stdout has closed. From "OK\n7,7\n"
// one call returns "OK" and leaves "7,7\n" for the next.
std::optional<std::string> read_line(EngineProcess& e, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    for (;;) {
        if (const size_t end = e.out_buffer.find('\n'); end != std::string::npos) {
            std::string line = e.out_buffer.substr(0, end);
            e.out_buffer.erase(0, end + 1);
            return line;
        }
        if (e.out_closed || ms_until(deadline) == 0) return std::nullopt;
        pump(e, ms_until(deadline), false);
    }
}

// On a timeout the text gathered so far stays in out_buffer.
std::optional<std::string> read_rest(EngineProcess& e, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    while (!e.out_closed) {
        if (ms_until(deadline) == 0) return std::nullopt;
        pump(e, ms_until(deadline), false);
    }
    std::string rest;
    rest.swap(e.out_buffer);
    return rest;
}

void close_input(EngineProcess& e) { close_fd(e.in_fd); }

ExitStatus wait_for_exit(EngineProcess& e, int timeout_ms) {
    const auto deadline = deadline_after(timeout_ms);
    while (!e.exited && e.pid > 0) {
        const pid_t r = ::waitpid(e.pid, &e.wait_status, WNOHANG);
        if (r == e.pid) {
            e.exited = true;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        if (ms_until(deadline) == 0) {
            kill_engine(e);
            return ExitStatus{};
        }
        // Short slices: the child's exit is seen by waitpid, not by poll.
        if (!pump(e, std::min(ms_until(deadline), 10), false) && e.out_fd < 0 && e.err_fd < 0) {
            ::usleep(2000);
        }
    }
    ExitStatus status;
    if (e.exited && WIFEXITED(e.wait_status)) {
        status.exited = true;
        status.code = WEXITSTATUS(e.wait_status);
    } else if (e.exited && WIFSIGNALED(e.wait_status)) {
        status.signal = WTERMSIG(e.wait_status);
    }
    // The child is gone, so its pipes end at once; collect what it left in them.
    const auto drain_deadline = deadline_after(1000);
    while ((e.out_fd >= 0 || e.err_fd >= 0) && ms_until(drain_deadline) > 0) pump(e, ms_until(drain_deadline), false);
    return status;
}

// A reaped child is not signalled again, since its pid may by then belong to another process; the
// call then just closes the pipes.
void kill_engine(EngineProcess& e) {
    if (e.pid > 0 && !e.exited) {
        ::kill(e.pid, SIGKILL);
        // Waits without a deadline, as SIGKILL cannot be caught or ignored, and reaps the child so
        // that no zombie remains.
        while (::waitpid(e.pid, &e.wait_status, 0) < 0 && errno == EINTR) {
        }
        e.exited = true;
    }
    close_fd(e.in_fd);
    close_fd(e.out_fd);
    close_fd(e.err_fd);
}

}  // namespace quintet::test
