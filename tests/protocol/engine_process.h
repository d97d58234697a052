#pragma once
// Runs the engine as a child process with its three standard streams on pipes,
// the way a tournament manager does. Every read, write and wait has a deadline,
// and a child still running when the record goes away is killed, so a hung or
// crashed engine fails a test instead of stalling the run.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace quintet::test {

struct EngineProcess {
    pid_t pid = -1;
    int in_fd = -1;   // the child's standard input (we write)
    int out_fd = -1;  // the child's standard output (we read)
    int err_fd = -1;  // the child's standard error (we read)
    std::string out_buffer;  // bytes read from stdout, not yet returned as lines
    std::string err_text;    // everything the child wrote to stderr
    bool out_closed = false;
    bool exited = false;
    int wait_status = 0;

    EngineProcess() = default;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;
    ~EngineProcess();
};

// Starts `path` with no arguments; false (with a reason) when it cannot be started.
bool start_engine(EngineProcess& engine, const char* path, std::string& error);

// Writes all of `text` to the child's stdin; false when the child stops reading
// or closes its end before the deadline.
bool send_text(EngineProcess& engine, std::string_view text, int timeout_ms);

// The next line of stdout without its '\n' (a '\r' is kept, so it shows in a
// comparison); none when stdout ends or the deadline passes first.
std::optional<std::string> read_line(EngineProcess& engine, int timeout_ms);

// Everything left on stdout up to its end; none when it has not ended by the deadline.
std::optional<std::string> read_rest(EngineProcess& engine, int timeout_ms);

void close_input(EngineProcess& engine);

struct ExitStatus {
    bool exited = false;  // false: still running at the deadline (it has been killed) or killed by a signal
    int code = -1;        // exit code when exited
    int signal = 0;       // the terminating signal when killed by one
};

// Waits for the child to end; a child still running at the deadline is killed.
// Stdout and stderr are drained meanwhile so a chatty child cannot block.
ExitStatus wait_for_exit(EngineProcess& engine, int timeout_ms);

// Kills the child if it still runs and reaps it; closes every pipe.
void kill_engine(EngineProcess& engine);

}  // namespace quintet::test
