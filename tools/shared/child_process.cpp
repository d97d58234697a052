#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

extern char** environ;

namespace quintet {
namespace {

std::string errno_text(int code) { return std::generic_category().message(code); }

int ms_until(ChildClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - ChildClock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A pipe end is moved above the three standard descriptors: when the caller runs with one of
// them closed, a new pipe end can land there, and dup2 onto itself would leave it close-on-exec.
bool make_pipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (fds[i] > STDERR_FILENO) continue;
        const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fds[i]);
        fds[i] = moved;
    }
    if (fds[0] >= 0 && fds[1] >= 0) return true;
    const int saved = errno;
    close_fd(fds[0]);
    close_fd(fds[1]);
    errno = saved;
    return false;
}

void set_nonblocking(int fd) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A write with SIGPIPE blocked in this thread only. A SIGPIPE the write raises is taken off
// the thread's pending set before the old mask comes back, unless one was pending already.
ssize_t write_without_sigpipe(int fd, const char* data, size_t size) {
    sigset_t pipe_only, old_mask, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = ::write(fd, data, size);
    const int saved = errno;
    if (n < 0 && saved == EPIPE && !was_pending) {
        const timespec zero{};
        while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = saved;
    return n;
}

// One read of what is there; false once the writer has closed its end.
bool read_some(int fd, std::string& into) {
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) into.append(chunk, static_cast<size_t>(n));
        if (n > 0) return true;
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// One poll over the child's output pipes (and its input pipe when `want_write`, and the wake
// descriptor when `wakeable`), buffering whatever arrived; a single read per pipe, so that a
// child that writes without end cannot grow a buffer by more than one chunk a call. True when
// the input pipe can take bytes.
bool pump(ChildProcess& child, int timeout_ms, bool want_write, bool wakeable = false) {
    pollfd fds[4];
    nfds_t count = 0;
    int out_at = -1, err_at = -1, in_at = -1;
    if (wakeable && child.options.wake_fd >= 0) fds[count++] = {child.options.wake_fd, POLLIN, 0};
    if (child.out_fd >= 0) {
        out_at = static_cast<int>(count);
        fds[count++] = {child.out_fd, POLLIN, 0};
    }
    if (child.err_fd >= 0) {
        err_at = static_cast<int>(count);
        fds[count++] = {child.err_fd, POLLIN, 0};
    }
    if (want_write && child.in_fd >= 0) {
        in_at = static_cast<int>(count);
        fds[count++] = {child.in_fd, POLLOUT, 0};
    }
    if (count == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 2)));
        return false;
    }
    if (::poll(fds, count, timeout_ms) <= 0) return false;
    if (out_at >= 0 && fds[out_at].revents != 0 && !read_some(child.out_fd, child.out_buffer)) {
        close_fd(child.out_fd);
        child.out_closed = true;
    }
    if (err_at >= 0 && fds[err_at].revents != 0 && !read_some(child.err_fd, child.err_text)) close_fd(child.err_fd);
    return in_at >= 0 && fds[in_at].revents != 0;
}

// True once the wake descriptor is readable.
bool woken(const ChildProcess& child) {
    if (child.options.wake_fd < 0) return false;
    pollfd fd{child.options.wake_fd, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
}

// Until done() or the deadline, reading the child's output in short slices: the exit of a
// child is seen by waitpid, not by poll.
template <typename Done>
bool wait_reading(ChildProcess& child, ChildClock::time_point deadline, Done done) {
    while (!done()) {
        const int left = ms_until(deadline);
        if (left == 0) return false;
        pump(child, std::min(left, 5), false);
    }
    return true;
}

void record_exit(ChildProcess& child, int status) {
    child.reaped = true;
    child.exit_status = ChildExit{};
    if (WIFEXITED(status)) {
        child.exit_status.exited = true;
        child.exit_status.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        child.exit_status.signal = WTERMSIG(status);
    }
}

// True once the child is reaped. ECHILD means it was reaped elsewhere (a caller that ignores
// SIGCHLD): it counts as reaped, with its exit not known.
bool try_reap(ChildProcess& child, bool block) {
    if (child.reaped || child.pid <= 0) return child.reaped;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(child.pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    if (r == child.pid) {
        record_exit(child, status);
    } else {
        child.reaped = true;
    }
    return true;
}

// True once the child has exited, leaving it unreaped: until it is reaped its pid, and so its
// process group id, cannot be handed to another process, and the group can be killed safely.
bool has_exited(ChildProcess& child) {
    if (child.reaped || child.pid <= 0) return true;
    siginfo_t info{};
    int r;
    do {
        r = ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) child.reaped = true;  // reaped elsewhere
    return r < 0 || info.si_pid == child.pid;
}

void strip_cr(const ChildProcess& child, std::string& line) {
    if (child.options.strip_cr && !line.empty() && line.back() == '\r') line.pop_back();
}

bool take_line(ChildProcess& child, std::string& line) {
    std::string& buffer = child.out_buffer;
    const size_t cap = child.options.max_line_bytes == 0 ? std::string::npos : child.options.max_line_bytes;
    const size_t end = buffer.find('\n');
    if (end != std::string::npos && end <= cap) {
        line.assign(buffer, 0, end);
        buffer.erase(0, end + 1);
        strip_cr(child, line);
        return true;
    }
    if (buffer.size() <= cap) return false;
    line.assign(buffer, 0, cap);
    buffer.erase(0, cap);
    return true;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      in_fd(std::exchange(other.in_fd, -1)),
      out_fd(std::exchange(other.out_fd, -1)),
      err_fd(std::exchange(other.err_fd, -1)),
      options(other.options),
      out_buffer(std::move(other.out_buffer)),
      err_text(std::move(other.err_text)),
      out_closed(other.out_closed),
      reaped(other.reaped),
      exit_status(other.exit_status) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        kill_child(*this);
        pid = std::exchange(other.pid, -1);
        in_fd = std::exchange(other.in_fd, -1);
        out_fd = std::exchange(other.out_fd, -1);
        err_fd = std::exchange(other.err_fd, -1);
        options = other.options;
        out_buffer = std::move(other.out_buffer);
        err_text = std::move(other.err_text);
        out_closed = other.out_closed;
        reaped = other.reaped;
        exit_status = other.exit_status;
    }
    return *this;
}

ChildProcess::~ChildProcess() { kill_child(*this); }

std::vector<std::string> split_command(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : command) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool start_child(ChildProcess& child, const std::vector<std::string>& argv, const ChildOptions& options,
                 std::string& error) {
    child = ChildProcess{};
    child.options = options;
    if (argv.empty()) {
        error = "no program to start";
        return false;
    }
    const bool err_pipe = options.stderr_to == ChildStderr::Pipe;
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe_fds[2] = {-1, -1};
    const auto close_all = [&] {
        for (int* fd : {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &err_pipe_fds[0], &err_pipe_fds[1]})
            close_fd(*fd);
    };
    if (!make_pipe(in_pipe) || !make_pipe(out_pipe) || (err_pipe && !make_pipe(err_pipe_fds))) {
        error = "cannot make a pipe: " + errno_text(errno);
        close_all();
        return false;
    }

    // The copies on 0, 1 and 2 lose close-on-exec; every other descriptor is closed in the
    // child, also one the caller opened without close-on-exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    if (err_pipe) posix_spawn_file_actions_adddup2(&actions, err_pipe_fds[1], STDERR_FILENO);
    if (options.stderr_to == ChildStderr::ToStdout)
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // The folder change comes before the exec, so a relative program path is made absolute first.
    std::string program = argv[0];
    if (options.working_dir != nullptr) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
        std::error_code failed;
        const std::filesystem::path absolute = std::filesystem::absolute(program, failed);
        if (!failed) program = absolute.string();
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir);
#else
        error = "cannot start a program in another folder on this system";
        posix_spawn_file_actions_destroy(&actions);
        close_all();
        return false;
#endif
    }

    // Its own process group; SIGPIPE at its default and unblocked, whatever the caller does with it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &signals);
    pthread_sigmask(SIG_SETMASK, nullptr, &signals);
    sigdelset(&signals, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &signals);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = "cannot start " + argv[0] + ": " + errno_text(rc);
        close_all();
        return false;
    }
    close_fd(in_pipe[0]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe_fds[1]);
    child.pid = pid;
    child.in_fd = in_pipe[1];
    child.out_fd = out_pipe[0];
    child.err_fd = err_pipe_fds[0];
    for (const int fd : {child.in_fd, child.out_fd, child.err_fd}) set_nonblocking(fd);
    return true;
}

bool write_to_child(ChildProcess& child, std::string_view text, ChildClock::time_point deadline) {
    while (!text.empty()) {
        if (child.in_fd < 0) return false;
        const ssize_t n = write_without_sigpipe(child.in_fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // EPIPE: it no longer reads
        const int left = ms_until(deadline);
        if (left == 0 || woken(child)) return false;
        pump(child, left, true, true);
    }
    return true;
}

ChildRead read_child_line(ChildProcess& child, std::string& line, ChildClock::time_point deadline) {
    for (;;) {
        if (take_line(child, line)) return ChildRead::Line;
        if (child.out_closed) {
            if (!child.options.unended_last_line || child.out_buffer.empty()) return ChildRead::Closed;
            line = std::move(child.out_buffer);
            child.out_buffer.clear();
            strip_cr(child, line);
            return ChildRead::Line;
        }
        const int left = ms_until(deadline);
        if (left == 0 || woken(child)) return ChildRead::Timeout;
        pump(child, left, false, true);
    }
}

bool read_child_to_end(ChildProcess& child, ChildClock::time_point deadline) {
    return wait_reading(child, deadline, [&] { return child.out_fd < 0 && child.err_fd < 0; });
}

void close_child_input(ChildProcess& child) { close_fd(child.in_fd); }

bool wait_for_child(ChildProcess& child, ChildClock::time_point deadline) {
    if (child.pid <= 0) return false;
    return wait_reading(child, deadline, [&] { return try_reap(child, false); });
}

bool peek_child_exit(ChildProcess& child, ChildClock::time_point deadline, ChildExit& how) {
    how = child.exit_status;
    if (child.pid <= 0 || child.reaped) return false;
    if (!wait_reading(child, deadline, [&] { return has_exited(child); }) || child.reaped) return false;
    siginfo_t info{};
    int r;
    do {
        r = ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0 || info.si_pid != child.pid) return false;
    how = ChildExit{};
    if (info.si_code == CLD_EXITED) {
        how.exited = true;
        how.code = info.si_status;
    } else {
        how.signal = info.si_status;
    }
    return true;
}

void kill_child(ChildProcess& child) {
    if (child.pid > 0 && !child.reaped) {
        ::kill(-child.pid, SIGKILL);
        ::kill(child.pid, SIGKILL);  // in case it has left its group
        try_reap(child, true);
    }
    // What the child wrote just before it ended may still be in the pipes (its exit can be
    // seen before its last bytes are read): keep it. A bounded number of reads, for a helper
    // that left the group and writes on.
    const auto state = [&] {
        return std::tuple{child.out_buffer.size(), child.err_text.size(), child.out_fd, child.err_fd};
    };
    for (int read = 0; read < 64 && (child.out_fd >= 0 || child.err_fd >= 0); ++read) {
        const auto before = state();
        pump(child, 0, false);
        if (state() == before) break;  // nothing more came, and no pipe ended
    }
    close_fd(child.in_fd);
    close_fd(child.out_fd);
    close_fd(child.err_fd);
}

void stop_children(std::span<ChildProcess> children, std::string_view last_words, int grace_ms) {
    const auto give_up = ChildClock::now() + std::chrono::milliseconds(grace_ms);
    for (ChildProcess& child : children) {
        if (child.pid > 0 && !child.reaped && !last_words.empty()) write_to_child(child, last_words, give_up);
        close_child_input(child);
    }
    // A child that exited by itself is a zombie until kill_child reaps it, so what it left
    // running in its group is killed with the same call as a child that did not exit.
    for (ChildProcess& child : children) {
        wait_reading(child, give_up, [&] { return has_exited(child); });
        kill_child(child);
    }
}

}  // namespace quintet
