/*
 * Keeps an engine process in step with a board game and gets one move at a time from it.
 * EngineSide remembers what the process was last told: engine, board size, time limits and stones.
 * engine_move compares that with the request, starts or restarts only when they differ, sends the
 * rest and waits for a legal move. A failure there goes through fail, which kills the process and
 * clears the record, so the next call starts afresh. The orderly way out, END and a short grace,
 * is used by end_engines and about_name.
 */
#include "engine_side.h"

#include <algorithm>
#include <chrono>

namespace quintet::board {
namespace {

using Clock = ChildClock;
using match::point_text;

// Also the limit for the answers to RESTART and ABOUT.
constexpr int StartReplyMs = 5000;  // START may come before the engine has built its tables
constexpr int EndGraceMs = 1000;
constexpr auto Slice = std::chrono::milliseconds(50);  // how often a wait looks at cancelled()

// The engine's stderr goes to the board's; replies are compared without a trailing '\r'.
constexpr ChildOptions EngineOptions{.stderr_to = ChildStderr::Inherit, .strip_cr = true};

Clock::time_point after_ms(int64_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

int64_t ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The next line before the deadline, in slices so that a cancel is seen soon.
ChildRead read_line(ChildProcess& child, std::string& line, Clock::time_point deadline,
                    const std::function<bool()>& cancelled, bool& was_cancelled) {
    // A line or a closed pipe returns at once; cancelled() is asked only after a slice passes with
    // nothing to read. With 120 ms to go the waits end at about 50, 100 and 120 ms. A cancel also
    // returns Timeout, so callers must test was_cancelled before they look at the result.
    for (;;) {
        const ChildRead r = read_child_line(child, line, std::min(deadline, Clock::now() + Slice));
        if (r != ChildRead::Timeout || Clock::now() >= deadline) return r;
        if (cancelled()) {
            was_cancelled = true;
            return ChildRead::Timeout;
        }
    }
}

// Read without reaping the engine, so that killing its process group afterwards also ends
// whatever it started.
std::string exit_text(ChildProcess& child) {
    ChildExit e;
    // The output can close slightly before the process ends, so this waits up to half a second for
    // a status. If there is none by then, only the closed output is reported.
    peek_child_exit(child, after_ms(500), e);
    if (e.exited) return "exited with status " + std::to_string(e.code);
    if (e.signal != 0) return "was killed by signal " + std::to_string(e.signal);
    return "closed its output";
}

// The detail is worked out by the caller before this body runs, so an exit text describes the
// engine's own end and not the kill below. Resetting the side puts engine back to -1, which makes
// the next engine_move start a new process.
EngineReply fail(EngineSide& side, EngineOutcome outcome, std::string detail) {
    kill_child(side.process);
    side = EngineSide{};
    return EngineReply{outcome, {}, 0, std::move(detail)};
}

// The game coded for the engine about to move: 1 its own stones, 2 the opponent's; the last
// stone is the opponent's, so the engine answers at once.
std::string board_block(const std::vector<match::Point>& stones) {
    std::string text = "BOARD\n";
    // Stones alternate from the first, so those whose index has the parity of the count belong to
    // the side to move. With 3 stones mover is 1: stone 1 is coded 1, stones 0 and 2 are coded 2.
    const size_t mover = stones.size() % 2;
    for (size_t i = 0; i < stones.size(); ++i) text += point_text(stones[i]) + (i % 2 == mover ? ",1\n" : ",2\n");
    return text + "DONE\n";
}

// Compares lengths as well as points, in played order: the same stones reached in another order do
// not match.
bool same_points(std::span<const match::Point> a, std::span<const match::Point> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](match::Point p, match::Point q) { return p.x == q.x && p.y == q.y; });
}

// What to send for the next move: TURN when the engine holds the game but its last stone,
// BEGIN on an empty board it already has, else RESTART and the whole game.
std::string move_command(const EngineSide& side, const std::vector<match::Point>& stones, bool& restart) {
    const std::span<const match::Point> all(stones);
    restart = false;
    if (stones.empty() && side.stones.empty()) return "BEGIN\n";
    // With five stones played and the engine holding the first four, only the fifth is sent. A
    // newly started engine holds none, so a game of one stone also goes as TURN, while one of two
    // stones needs the whole block. The empty test must come first, because first(size - 1) would
    // wrap around on an empty game.
    if (!stones.empty() && same_points(side.stones, all.first(stones.size() - 1)))
        return "TURN " + point_text(stones.back()) + "\n";
    // Reached after an undo, a jump to another variation, or whenever the engine's position is not
    // the game less its last stone.
    restart = true;
    return stones.empty() ? "BEGIN\n" : board_block(stones);
}

}  // namespace

EngineReply engine_move(EngineSide& side, const MoveRequest& request,
                        const std::function<void(const std::string&)>& on_message,
                        const std::function<bool()>& cancelled) {
    bool was_cancelled = false;
    std::string line;
    // A side that runs nothing has engine -1 and so comes in here too. The old engine is ended
    // politely before the new one starts.
    if (side.engine != request.engine || side.size != request.size) {
        EngineSide old[1] = {std::move(side)};
        end_engines(old);
        side = EngineSide{};
        std::string error;
        if (!start_child(side.process, {request.path}, EngineOptions, error))
            return fail(side, EngineOutcome::NoStart, error);
        // One deadline covers both sending START and reading its answer.
        const auto deadline = after_ms(StartReplyMs);
        if (!write_to_child(side.process, "START " + std::to_string(request.size) + "\n", deadline))
            return fail(side, EngineOutcome::NoStart, "did not read START");
        const ChildRead r = read_line(side.process, line, deadline, cancelled, was_cancelled);
        if (was_cancelled) return fail(side, EngineOutcome::Cancelled, "");
        if (r != ChildRead::Line || line != "OK")
            return fail(side, EngineOutcome::NoStart,
                        r == ChildRead::Line      ? "answered START with \"" + line + "\""
                        : r == ChildRead::Timeout ? "did not answer START within 5 s"
                                                  : "exited before answering START");
        side.engine = request.engine;
        side.size = request.size;
        // INFO gets no answer in the protocol, so nothing is read here and the next line belongs
        // to the next command.
        if (!write_to_child(side.process, "INFO show_detail 1\n", after_ms(StartReplyMs)))
            return fail(side, EngineOutcome::Exited, "exited after START");
    }
    std::string command;
    // Limits are sent only when they change. A fresh side holds 0, so a new engine is told them
    // before its first move.
    if (side.turn_ms != request.turn_ms) {
        command += "INFO timeout_turn " + std::to_string(request.turn_ms) + "\n";
        side.turn_ms = request.turn_ms;
    }
    const bool clock = request.match_ms > 0;
    if (clock && side.match_ms != request.match_ms) {
        command += "INFO timeout_match " + std::to_string(request.match_ms) + "\n";
        side.match_ms = request.match_ms;
    }
    bool restart = false;
    std::string move = move_command(side, request.stones, restart);
    // Joined to the move and not to the settings, so that after a restart it follows the OK and
    // directly precedes the command it applies to.
    if (clock) move = "INFO time_left " + std::to_string(std::max<int64_t>(0, request.left_ms)) + "\n" + move;
    // The wait ends at the time per move or at the clock, whichever comes first.
    const bool clock_first = clock && request.left_ms < request.turn_ms;
    // With 1000 ms a move, 1000 ms tolerance and 5000 ms left, the wait is 2000 ms. With 700 ms
    // left it is 700 ms, as the clock gets no tolerance.
    const int64_t limit_ms =
        clock_first ? std::max<int64_t>(0, request.left_ms) : int64_t{request.turn_ms} + request.tolerance_ms;
    // Restarting has its own wait, before asked is taken, so the engine's time to reset is not
    // counted as thinking time.
    if (restart) {
        command += "RESTART\n";
        if (!write_to_child(side.process, command, after_ms(limit_ms)))
            return fail(side, EngineOutcome::Exited, exit_text(side.process));
        // The settings went out with RESTART and must not be sent again with the move.
        command.clear();
        const ChildRead r = read_line(side.process, line, after_ms(StartReplyMs), cancelled, was_cancelled);
        if (was_cancelled) return fail(side, EngineOutcome::Cancelled, "");
        if (r == ChildRead::Closed) return fail(side, EngineOutcome::Exited, exit_text(side.process));
        if (r == ChildRead::Timeout) return fail(side, EngineOutcome::Late, "did not answer RESTART within 5 s");
        if (line != "OK") return fail(side, EngineOutcome::Illegal, "answered RESTART with \"" + line + "\"");
        side.stones.clear();
    }
    command += move;
    const auto asked = Clock::now();
    // Fixed once for the whole exchange, so MESSAGE lines do not extend the engine's time.
    const auto deadline = asked + std::chrono::milliseconds(limit_ms);
    if (!write_to_child(side.process, command, deadline))
        return fail(side, EngineOutcome::Exited, exit_text(side.process));
    for (;;) {
        const ChildRead r = read_line(side.process, line, deadline, cancelled, was_cancelled);
        if (was_cancelled) return fail(side, EngineOutcome::Cancelled, "");
        if (r == ChildRead::Closed) return fail(side, EngineOutcome::Exited, exit_text(side.process));
        // The same timeout has two meanings: the clock ran out, or the engine overran its time per
        // move. This case must be tested first.
        if (r == ChildRead::Timeout && clock_first)
            return fail(side, EngineOutcome::Time,
                        "ran out of time (it had " + std::to_string(request.left_ms) + " ms left on its clock)");
        if (r == ChildRead::Timeout)
            return fail(side, EngineOutcome::Late,
                        "did not reply within " + std::to_string(limit_ms) + " ms (" + std::to_string(request.turn_ms) +
                            " ms a move and " + std::to_string(request.tolerance_ms) + " ms tolerance)");
        // The text starts after the word and one space, 8 characters: "MESSAGE hi" passes on "hi",
        // and a bare "MESSAGE" passes on an empty text.
        if (line.rfind("MESSAGE", 0) == 0) {
            on_message(line.size() > 8 ? line.substr(8) : "");
            continue;
        }
        if (line.rfind("DEBUG", 0) == 0) continue;
        const int64_t ms = ms_since(asked);
        if (line == "ERROR") return fail(side, EngineOutcome::Error, "answered ERROR");
        match::Point p;
        if (!match::parse_move_reply(line, request.size, p))
            return fail(side, EngineOutcome::Illegal, "replied \"" + line.substr(0, 80) + "\", which is not a move");
        // A well-formed move can still name an occupied point, so it is checked against the stones
        // of the request.
        const bool taken = std::any_of(request.stones.begin(), request.stones.end(),
                                       [&](match::Point q) { return q.x == p.x && q.y == p.y; });
        if (taken) return fail(side, EngineOutcome::Illegal, "played " + point_text(p) + ", which is not empty");
        // The engine's own reply is included, so when the opponent answers it the next call finds
        // the engine one stone behind and can send TURN.
        side.stones = request.stones;
        side.stones.push_back(p);
        return EngineReply{EngineOutcome::Move, p, ms, ""};
    }
}

void end_engines(std::span<EngineSide> sides) {
    std::vector<ChildProcess> running;
    for (EngineSide& side : sides) {
        // A process already reaped must not be signalled or waited for again, as its pid may
        // belong to another by now.
        if (side.process.pid > 0 && !side.process.reaped) running.push_back(std::move(side.process));
        side = EngineSide{};
    }
    stop_children(running, "END\n", EndGraceMs);
}

// Uses a short-lived process of its own, apart from any game, and reads just the first line of the
// answer.
std::string about_name(const std::string& path) {
    ChildProcess child;
    std::string error, line;
    if (!start_child(child, {path}, EngineOptions, error)) return "";
    const auto deadline = after_ms(StartReplyMs);
    std::string name;
    if (write_to_child(child, "ABOUT\n", deadline) && read_child_line(child, line, deadline) == ChildRead::Line) {
        // name="quintet", version="1.1", ...
        const auto field = [&](const std::string& key) {
            // For name="quintet" the key is found at 0, the value starts at 0 + 4 + 2 = 6 and ends
            // at the quote at 13. A missing key or closing quote gives "", and a value is cut to
            // 40 characters.
            const size_t at = line.find(key + "=\"");
            if (at == std::string::npos) return std::string();
            const size_t start = at + key.size() + 2;
            const size_t end = line.find('"', start);
            return end == std::string::npos ? std::string() : line.substr(start, std::min<size_t>(end - start, 40));
        };
        name = field("name");
        const std::string version = field("version");
        if (!name.empty() && !version.empty()) name += " " + version;
    }
    // Done whether or not the engine answered, so that asking for a name leaves no process
    // running.
    ChildProcess children[1] = {std::move(child)};
    stop_children(children, "END\n", EndGraceMs);
    return name;
}

}  // namespace quintet::board
