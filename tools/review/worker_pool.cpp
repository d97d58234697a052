/*
 * Spreads tasks over forked processes, each joined to the parent by one pipe for tasks and one for
 * results. A worker holds one task at a time; its answer is a line, stored under the index the
 * parent noted when handing the task out, and the answer earns it the next task. When none is left
 * the parent closes the task pipe, and the worker ends at the end of its input. A non-empty
 * `error` stops the handing out and the waiting, after which the remaining workers are killed and
 * reaped.
 */
#include "worker_pool.h"

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <algorithm>

namespace quintet::review {
namespace {

// A pipe may take only part of the text, so the rest is offered again until all is written; a
// signal in between is no failure. False means the other end is gone or the write failed.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The worker's side: a task a line in, a result a line out, until its input ends.
[[noreturn]] void worker_loop(int tasks_fd, int results_fd, const Work& work) {
    std::string buffer;
    char chunk[4096];
    for (;;) {
        // A read may bring half a line or several, so complete lines are used up before the next
        // read, and a partial one waits in the buffer.
        const size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            const std::string task = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            // `_exit` skips the exit handlers and stdio buffers copied from the parent, which are
            // the parent's to run and flush.
            if (!write_all(results_fd, work(task) + "\n")) _exit(1);
            continue;
        }
        const ssize_t n = ::read(tasks_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0);
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

// A `pid` of -1 means not started or already reaped, a descriptor of -1 closed. `task` is the
// index being worked on, empty once there is nothing more to do.
struct Worker {
    pid_t pid = -1;
    int tasks_fd = -1;    // the parent writes tasks here
    int results_fd = -1;  // and reads results here
    std::optional<size_t> task;
    std::string buffer;
};

// Resetting to -1 lets a second call pass harmlessly, instead of closing an unrelated file that
// got the same number.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Waits for the process and reaps it, so the caller must not wait for this pid again.
std::string stop_reason(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return "a review worker stopped";
    if (WIFSIGNALED(status)) return "a review worker was ended by signal " + std::to_string(WTERMSIG(status));
    return "a review worker stopped (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call can fail where the machine has more cores than the fixed-size set can hold; the
    // count used instead may be 0 for unknown, hence the minimum of 1.
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool run_in_workers(int jobs, const std::vector<std::string>& tasks, const Work& work,
                    std::vector<std::string>& results, std::string& error) {
    results.assign(tasks.size(), std::string());
    if (jobs <= 1 || tasks.size() <= 1) {
        for (size_t i = 0; i < tasks.size(); ++i) results[i] = work(tasks[i]);
        return true;
    }
    // Process-wide, and it stays so after the return: writing to a worker that died then fails
    // with an error instead of ending this process. The flush keeps unwritten output from being
    // copied into the workers and printed twice.
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    const size_t count = std::min(tasks.size(), static_cast<size_t>(jobs));
    std::vector<Worker> workers(count);
    const pid_t parent = ::getpid();
    for (size_t k = 0; k < count; ++k) {
        int to_worker[2], from_worker[2];
        if (::pipe(to_worker) != 0 || ::pipe(from_worker) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            break;
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            error = std::string("cannot start a review worker: ") + std::strerror(errno);
            ::close(to_worker[0]);
            ::close(to_worker[1]);
            ::close(from_worker[0]);
            ::close(from_worker[1]);
            break;
        }
        if (pid == 0) {
            // The worker ends with this process, and holds no other worker's pipes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before the death signal was set up, that signal would not come; a
            // changed parent pid shows it.
            if (::getppid() != parent) _exit(1);
            // A worker holding the write end of an earlier worker's task pipe would keep that one
            // from seeing the end of its input.
            for (size_t j = 0; j < k; ++j) {
                close_fd(workers[j].tasks_fd);
                close_fd(workers[j].results_fd);
            }
            ::close(to_worker[1]);
            ::close(from_worker[0]);
            worker_loop(to_worker[0], from_worker[1], work);
        }
        ::close(to_worker[0]);
        ::close(from_worker[1]);
        workers[k] = Worker{pid, to_worker[1], from_worker[0], std::nullopt, {}};
    }

    size_t next = 0, answered = 0;
    // `error` must be empty when the function is entered, since it decides here and in the loops
    // whether work goes on.
    const auto hand_out = [&](Worker& w) {
        if (next < tasks.size() && error.empty()) {
            w.task = next;
            if (!write_all(w.tasks_fd, tasks[next++] + "\n")) error = "cannot hand a task to a review worker";
        } else {
            w.task.reset();
            close_fd(w.tasks_fd);  // no more: the worker ends
        }
    };
    for (Worker& w : workers)
        if (w.pid > 0) hand_out(w);
    while (answered < tasks.size() && error.empty()) {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : workers) {
            if (w.results_fd < 0) continue;
            fds.push_back(pollfd{w.results_fd, POLLIN, 0});
            owners.push_back(&w);
        }
        if (fds.empty()) {
            error = "the review workers stopped before the work was done";
            break;
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot wait for the review workers: ") + std::strerror(errno);
            break;
        }
        for (size_t i = 0; i < fds.size() && error.empty(); ++i) {
            // A hang-up sets `revents` too, and the read below then returns 0.
            if (fds[i].revents == 0) continue;
            Worker& w = *owners[i];
            char chunk[65536];
            const ssize_t n = ::read(w.results_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // The end of the results is expected from a worker that has no task left; with a task
            // in hand it means the worker died before answering.
            if (n <= 0) {
                close_fd(w.results_fd);
                if (w.task) {
                    error = stop_reason(w.pid);
                    w.pid = -1;
                }
                continue;
            }
            w.buffer.append(chunk, static_cast<size_t>(n));
            for (size_t end; (end = w.buffer.find('\n')) != std::string::npos;) {
                if (!w.task) {
                    error = "a review worker answered a task it was not given";
                    break;
                }
                results[*w.task] = w.buffer.substr(0, end);
                w.buffer.erase(0, end + 1);
                ++answered;
                hand_out(w);
            }
        }
    }
    // Closing the pipes lets idle workers end by themselves. After an error they are killed first,
    // or the wait could last as long as the search one of them is in.
    for (Worker& w : workers) {
        close_fd(w.tasks_fd);
        close_fd(w.results_fd);
        if (w.pid <= 0) continue;
        if (!error.empty()) ::kill(w.pid, SIGKILL);
        int status = 0;
        ::waitpid(w.pid, &status, 0);
    }
    return error.empty();
}

}  // namespace quintet::review
