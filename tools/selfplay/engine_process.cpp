#include "engine_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <utility>

namespace quintet::selfplay {
namespace {

constexpr size_t MaxLineBytes = 4096;

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool take_line(EngineProcess& engine, std::string& line) {
    const size_t end = engine.pending.find('\n');
    if (end == std::string::npos) {
        if (engine.pending.size() <= MaxLineBytes) return false;
        line = engine.pending.substr(0, MaxLineBytes);
        engine.pending.erase(0, MaxLineBytes);
        return true;
    }
    line = engine.pending.substr(0, end);
    engine.pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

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

bool start_engine(EngineProcess& engine, const std::vector<std::string>& argv) {
    // Close-on-exec on every pipe end, so the second engine does not inherit the first
    // engine's pipes and keep them open past the first engine's end.
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return false;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    // Built before fork: the child may only make async-signal-safe calls.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        // A pipe end that already sits on the target descriptor (the runner was started
        // with it closed) only has to lose its close-on-exec flag: dup2 onto itself does nothing.
        for (const auto& [fd, target] : {std::pair{in_pipe[0], STDIN_FILENO}, std::pair{out_pipe[1], STDOUT_FILENO}}) {
            if (fd == target) {
                fcntl(fd, F_SETFD, 0);
            } else {
                dup2(fd, target);
            }
        }
        signal(SIGPIPE, SIG_DFL);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);  // also from the parent, so the group exists whichever runs first
    close(in_pipe[0]);
    close(out_pipe[1]);
    engine = EngineProcess{};
    engine.pid = pid;
    engine.to_engine = in_pipe[1];
    engine.from_engine = out_pipe[0];
    return true;
}

bool send_text(EngineProcess& engine, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        if (engine.to_engine < 0) return false;
        const ssize_t n = write(engine.to_engine, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

LineResult read_line(EngineProcess& engine, std::string& line, Clock::time_point deadline) {
    for (;;) {
        if (take_line(engine, line)) return LineResult::Line;
        if (engine.closed || engine.from_engine < 0) return LineResult::Closed;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return LineResult::Timeout;
        pollfd p{engine.from_engine, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return LineResult::Closed;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(engine.from_engine, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without its newline still counts as a reply.
            engine.closed = true;
            if (!engine.pending.empty()) {
                line = engine.pending;
                engine.pending.clear();
                return LineResult::Line;
            }
            return LineResult::Closed;
        }
        engine.pending.append(buffer, static_cast<size_t>(n));
    }
}

void stop_engines(EngineProcess* engines, int count, int grace_ms) {
    for (int i = 0; i < count; ++i) {
        if (engines[i].pid > 0) send_text(engines[i], "END\n");
        close_fd(engines[i].to_engine);
    }
    const auto give_up = Clock::now() + std::chrono::milliseconds(grace_ms);
    for (int i = 0; i < count; ++i) {
        EngineProcess& engine = engines[i];
        if (engine.pid > 0) {
            int status = 0;
            pid_t reaped = 0;
            while ((reaped = waitpid(engine.pid, &status, WNOHANG)) == 0 && Clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (reaped == 0) {
                // Not reaped yet, so its process group id cannot have been handed to anyone else.
                kill(-engine.pid, SIGKILL);
                kill(engine.pid, SIGKILL);
                while (waitpid(engine.pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
        close_fd(engine.from_engine);
        engine = EngineProcess{};
    }
}

}  // namespace quintet::selfplay
