#pragma once
// A program run as a child process over pipes, shared by the tools and the tests. Every
// read, write and wait has a deadline; a child is started in its own process group, so that
// killing a hung child also kills whatever it started; a record that goes away with its
// child still running kills and reaps it.
//
// Safe to use from several threads at once, one record per thread at a time: no globals, no
// signal handlers, no SIGCHLD. Writes block SIGPIPE in the calling thread only, for the
// length of the write, so a child that has exited makes a write fail with EPIPE instead of
// killing the caller, whatever the caller does with SIGPIPE. For POSIX systems with pipe2.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quintet {

using ChildClock = std::chrono::steady_clock;

enum class ChildStderr {
    Pipe,      // read into ChildProcess::err_text
    ToStdout,  // the same pipe as stdout, interleaved as the child writes
    Inherit,   // the caller's own stderr
};

struct ChildOptions {
    ChildStderr stderr_to = ChildStderr::Pipe;
    bool strip_cr = false;          // drop a '\r' that ends a line (the tests keep it, so that it shows)
    bool unended_last_line = true;  // bytes after the last '\n' count as a line once stdout ends
    size_t max_line_bytes = 4096;   // a longer run without '\n' comes back in pieces of this size
    // The folder the child starts in (nullptr: the caller's). A relative program path is
    // still taken from the caller's folder. The string must outlive start_child.
    const char* working_dir = nullptr;
    // A descriptor that, once readable, makes read_child_line and write_to_child return as
    // at their deadline, without waiting further: e.g. the read end of a pipe that a signal
    // handler writes to, so that every wait of every thread ends at once. -1: none. It is
    // only polled, never read.
    int wake_fd = -1;
};

struct ChildExit {
    bool exited = false;  // ended by exit(); false when killed by a signal or not known
    int code = -1;        // the exit code when exited
    int signal = 0;       // the signal that ended it, if one did
};

struct ChildProcess {
    pid_t pid = -1;   // also its process group id
    int in_fd = -1;   // the child's stdin (we write)
    int out_fd = -1;  // the child's stdout (we read)
    int err_fd = -1;  // the child's stderr, with ChildStderr::Pipe (we read)
    ChildOptions options;
    std::string out_buffer;   // stdout bytes not yet returned as lines
    std::string err_text;     // everything read from stderr
    bool out_closed = false;  // stdout has ended
    bool reaped = false;
    ChildExit exit_status;  // set when reaped

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();  // kill_child
};

// Splits a command on spaces (no shell, no quoting): the first word is the executable's path.
std::vector<std::string> split_command(const std::string& command);

// Starts argv[0] (a path, not looked up in PATH) with argv; the record is reset first, and a
// child it still held is killed. False, with a reason, when the program cannot be started.
bool start_child(ChildProcess& child, const std::vector<std::string>& argv, const ChildOptions& options,
                 std::string& error);

// Writes all of `text` to the child's stdin, reading its output meanwhile so that neither side
// can block the other. False when the child no longer reads (it exited, or closed its stdin) or
// the deadline passes first; part of the text may have been written then.
bool write_to_child(ChildProcess& child, std::string_view text, ChildClock::time_point deadline);

enum class ChildRead { Line, Timeout, Closed };

// The next line of stdout without its '\n' (see ChildOptions for '\r', the cap and an unended
// last line). Closed once stdout has ended and no line is left.
ChildRead read_child_line(ChildProcess& child, std::string& line, ChildClock::time_point deadline);

// Reads stdout (into out_buffer) and stderr until both have ended; false when the deadline
// comes first.
bool read_child_to_end(ChildProcess& child, ChildClock::time_point deadline);

void close_child_input(ChildProcess& child);

// Waits until the child has exited and reaps it, reading its output meanwhile so that a chatty
// child cannot block. False when it still runs at the deadline (it is left running).
bool wait_for_child(ChildProcess& child, ChildClock::time_point deadline);

// Waits until the child has exited, reading its output meanwhile, and says how in `how`,
// without reaping it: until kill_child or stop_children reaps it, its process group, with
// whatever the child left running there, can still be killed. False when it still runs at
// the deadline, or was reaped already (`how` is then exit_status).
bool peek_child_exit(ChildProcess& child, ChildClock::time_point deadline, ChildExit& how);

// Kills the child's process group if the child has not been reaped yet, reaps it, and closes
// every pipe. The buffers are kept, with what was left unread in the pipes added.
void kill_child(ChildProcess& child);

// Ends children together: writes `last_words` (e.g. "END\n") to each one still running and
// closes its stdin, gives them grace_ms to exit, then kills the rest with their process
// groups. Every child is reaped when it returns.
void stop_children(std::span<ChildProcess> children, std::string_view last_words, int grace_ms);

}  // namespace quintet
