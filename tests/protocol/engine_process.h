#pragma once
// The protocol tests' view of the shared child-process library: the engine runs with its
// three standard streams on pipes, the way a tournament manager runs it. Every read, write
// and wait has a deadline, and a child still running when the record goes away is killed,
// so a hung or crashed engine fails a test instead of stalling the run.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "child_process.h"

namespace quintet::test {

using EngineProcess = ChildProcess;
using ExitStatus = ChildExit;  // exited false: still running at the deadline, or killed by a signal

// The engine the tests start: the one this build made (QUINTET_ENGINE_PATH), or the program
// that QUINTET_TEST_ENGINE names in the environment (the wine check runs these tests against
// a wrapper of the Windows build, without building them again).
inline const char* engine_path() {
    const char* other = std::getenv("QUINTET_TEST_ENGINE");
    return other != nullptr && *other != '\0' ? other : QUINTET_ENGINE_PATH;
}

inline ChildClock::time_point deadline_after(int timeout_ms) {
    return ChildClock::now() + std::chrono::milliseconds(timeout_ms);
}

// Starts `path` with no arguments; false (with a reason) when it cannot be started.
// Lines keep a '\r', so that it shows in a comparison, and have no length cap; an unended
// last line is not a reply (it stays in out_buffer).
inline bool start_engine(EngineProcess& engine, const char* path, std::string& error) {
    const ChildOptions options{
        .stderr_to = ChildStderr::Pipe, .strip_cr = false, .unended_last_line = false, .max_line_bytes = 0};
    return start_child(engine, {path}, options, error);
}

// Writes all of `text` to the child's stdin; false when the child stops reading
// or closes its end before the deadline.
inline bool send_text(EngineProcess& engine, std::string_view text, int timeout_ms) {
    return write_to_child(engine, text, deadline_after(timeout_ms));
}

// The next line of stdout without its '\n'; none when stdout ends or the deadline passes first.
inline std::optional<std::string> read_line(EngineProcess& engine, int timeout_ms) {
    std::string line;
    if (read_child_line(engine, line, deadline_after(timeout_ms)) != ChildRead::Line) return std::nullopt;
    return line;
}

inline void close_input(EngineProcess& engine) { close_child_input(engine); }

// Waits for the child to end; a child still running at the deadline is killed. Stdout and
// stderr are read meanwhile so a chatty child cannot block, and up to a second after the
// exit for what it left in them (err_text, out_buffer).
inline ExitStatus wait_for_exit(EngineProcess& engine, int timeout_ms) {
    if (!wait_for_child(engine, deadline_after(timeout_ms))) {
        kill_child(engine);
        return ExitStatus{};
    }
    read_child_to_end(engine, deadline_after(1000));
    return engine.exit_status;
}

}  // namespace quintet::test
