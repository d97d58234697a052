#pragma once
// An engine started as a child process and driven over two pipes (its stdin and stdout).
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quintet::selfplay {

using Clock = std::chrono::steady_clock;

struct EngineProcess {
    pid_t pid = -1;
    int to_engine = -1;    // write end of the engine's stdin
    int from_engine = -1;  // read end of the engine's stdout
    std::string pending;   // bytes read past the last complete line
    bool closed = false;   // the engine's stdout reached end of file
};

// Splits a command on spaces (no shell, no quoting): the first word is the executable's path.
std::vector<std::string> split_command(const std::string& command);

// Forks and execs argv[0] directly; the child gets its own process group so that a
// hung engine can be killed together with anything it started. False when fork fails;
// an exec failure shows up as an engine that closes its output at once.
bool start_engine(EngineProcess& engine, const std::vector<std::string>& argv);

// Writes the text in full; false when the engine no longer reads its input.
bool send_text(EngineProcess& engine, const std::string& text);

enum class LineResult { Line, Timeout, Closed };

// Waits until a whole line (trailing "\r" removed) has arrived or the deadline passes.
// A run of more than 4096 bytes without a newline is returned as a line of its own, so
// an engine that writes without end cannot grow the buffer.
LineResult read_line(EngineProcess& engine, std::string& line, Clock::time_point deadline);

// Sends END to each engine and closes its input, gives them together up to grace_ms to exit,
// kills the process group of any still running, and reaps them all. Engines that were never
// started are skipped.
void stop_engines(EngineProcess* engines, int count, int grace_ms);

}  // namespace quintet::selfplay
