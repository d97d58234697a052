#include "selfplay_game.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "child_process.h"
#include "stop_signal.h"

namespace quintet::selfplay {
namespace {

using Clock = ChildClock;

constexpr int StartReplyMs = 5000;   // START may come before the engine has built its tables
constexpr int ReapGraceMs = 1000;    // after END, before the engine's process group is killed
constexpr int ExitWaitMs = 1000;     // after an engine's output ends, to learn how it ended
constexpr size_t MaxRemarks = 5000;  // an engine's lines besides its answers kept for the log, a game
constexpr size_t NoteBytes = 120;    // of a MESSAGE line in a move's record
constexpr size_t QuoteBytes = 80;    // of a reply quoted in a forfeit's reason

int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

Clock::time_point after_ms(int64_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

ChildOptions engine_options(const MatchConfig& config, int engine) {
    ChildOptions options;
    options.stderr_to = ChildStderr::Inherit;  // an engine's stderr goes to the runner's
    options.strip_cr = true;                   // replies are compared without a trailing '\r'
    options.working_dir = config.engine_dir[engine].empty() ? nullptr : config.engine_dir[engine].c_str();
    options.wake_fd = config.wake_fd;
    return options;
}

// At most `bytes` of the text, cut at a character boundary of UTF-8, with "..." when cut.
std::string shortened(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "...";
}

// Built a piece at a time: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string(...).
std::string quoted(std::string_view text) { return std::string("\"").append(shortened(text, QuoteBytes)).append("\""); }

bool starts_with_word(std::string_view line, std::string_view word) {
    return line.substr(0, word.size()) == word && (line.size() == word.size() || line[word.size()] == ' ');
}

// Lines an engine may write at any time, which answer nothing.
bool is_remark(std::string_view line) { return starts_with_word(line, "MESSAGE") || starts_with_word(line, "DEBUG"); }

// An engine's refusal of a request.
bool is_refusal(std::string_view line) { return starts_with_word(line, "ERROR") || starts_with_word(line, "UNKNOWN"); }

// How an engine whose output has ended went. It is given a moment to exit and left unreaped,
// so that what it started in its process group is killed with it at the end of the game.
std::string exit_text(ChildProcess& child) {
    ChildExit how;
    if (!peek_child_exit(child, after_ms(ExitWaitMs), how)) return "closed its output";
    if (how.exited) return "exited with status " + std::to_string(how.code);
    const char* name = sigabbrev_np(how.signal);
    return "was killed by signal " + std::to_string(how.signal) + (name ? std::string(" (SIG") + name + ")" : "");
}

enum class Answer { Line, Timeout, Closed, Stopped };

struct Game {
    const MatchConfig& config;
    GameResult& result;
    ChildProcess engines[2];

    void remark(int engine, const std::string& text) {
        if (result.remarks.size() >= MaxRemarks) {
            ++result.remarks_dropped;
            return;
        }
        result.remarks.push_back(EngineRemark{result.moves.size(), engine, text});
    }

    // The engine's next line that is not a remark, the remarks on the way kept (the text of
    // the last MESSAGE in `message`, when given).
    Answer read_answer(int engine, Clock::time_point deadline, std::string& line, std::string* message = nullptr) {
        for (;;) {
            const ChildRead r = read_child_line(engines[engine], line, deadline);
            if (r == ChildRead::Closed) return Answer::Closed;
            if (r == ChildRead::Timeout) return stop_requested() ? Answer::Stopped : Answer::Timeout;
            if (!is_remark(line)) return Answer::Line;
            if (message != nullptr && starts_with_word(line, "MESSAGE"))
                *message = line.substr(std::min<size_t>(8, line.size()));
            remark(engine, line);
        }
    }

    // What came while nothing was asked answers nothing: a remark, whatever it says.
    void drain(int engine) {
        std::string line;
        while (read_child_line(engines[engine], line, after_ms(1)) == ChildRead::Line) remark(engine, line);
    }

    void lose(int engine, Ending ending, std::string detail) {
        result.winner = 1 - engine;
        result.ending = ending;
        result.detail = std::move(detail);
    }
};

// Why an engine did not answer START with OK; "" when it did.
std::string start_problem(Game& game, int engine, Answer answer, const std::string& line, int wait_ms) {
    switch (answer) {
        case Answer::Line: return line == "OK" ? "" : "answered START with " + quoted(line);
        case Answer::Timeout: return "did not answer START within " + std::to_string(wait_ms) + " ms";
        case Answer::Closed: return exit_text(game.engines[engine]) + " before answering START";
        case Answer::Stopped: return "stopped";
    }
    return "";
}

// Starts both engines and sends START to each before either answer is awaited, so that
// their start-ups overlap. The reasons an engine did not start, "" for one that did;
// `stopped` when the match stopped meanwhile.
void start_both(Game& game, std::string (&problems)[2], bool& stopped) {
    const MatchConfig& config = game.config;
    bool started[2] = {};
    for (int e = 0; e < 2; ++e) {
        std::string error;
        started[e] = start_child(game.engines[e], config.engine_argv[e], engine_options(config, e), error);
        if (!started[e]) {
            problems[e] = "could not be started (" + error + ")";
            continue;
        }
        write_to_child(game.engines[e], "START " + std::to_string(config.size) + "\n", after_ms(StartReplyMs));
    }
    const int wait_ms = std::max(StartReplyMs, config.tolerance_ms);
    const auto deadline = after_ms(wait_ms);
    stopped = false;
    for (int e = 0; e < 2; ++e) {
        if (!started[e]) continue;
        std::string line;
        const Answer answer = game.read_answer(e, deadline, line);
        stopped = stopped || answer == Answer::Stopped;
        problems[e] = start_problem(game, e, answer, line, wait_ms);
    }
}

// The whole game so far, coded from the point of view of the engine about to move:
// 1 its own stones, 2 the opponent's. Listed in played order, because the engine places a
// block's stones with alternating colours; the last one is always the opponent's, so the
// engine answers at once.
std::string board_block(const MatchBoard& board) {
    std::string text = "BOARD\n";
    for (size_t i = 0; i < board.stones.size(); ++i)
        text += point_text(board.stones[i]) + (colour_of_stone(i) == side_to_move(board) ? ",1\n" : ",2\n");
    return text + "DONE\n";
}

std::string move_request(const MatchBoard& board, bool engine_in_step) {
    // An engine that has only seen START has an empty board: one stone reaches it as TURN.
    if (board.stones.empty()) return "BEGIN\n";
    if (engine_in_step || board.stones.size() == 1) return "TURN " + point_text(board.stones.back()) + "\n";
    return board_block(board);
}

// Why a reply is not a move on this board; "" when it is one.
std::string illegal_reason(const std::string& line, const MatchBoard& board, Point& p) {
    if (parse_move_reply(line, board.size, p)) return is_empty_point(board, p) ? "" : ", a point already taken";
    Point far;
    if (parse_move_reply(line, 1000, far))
        return ", off the " + std::to_string(board.size) + "x" + std::to_string(board.size) + " board";
    return ", which is not a move";
}

void play_moves(Game& game, MatchBoard& board) {
    const MatchConfig& config = game.config;
    GameResult& result = game.result;
    int64_t time_left[2] = {config.match_ms, config.match_ms};
    bool in_step[2] = {};
    const bool match_clock = config.match_ms > 0;
    for (int mover = result.first;; mover = 1 - mover) {
        game.drain(mover);
        std::string request;
        if (match_clock) request = "INFO time_left " + std::to_string(time_left[mover]) + "\n";
        request += move_request(board, in_step[mover]);
        in_step[mover] = true;

        // Whichever clock runs out first sets the deadline; the tolerance covers the
        // scheduling and pipe delays that the measurement includes.
        const int64_t allowed = match_clock ? std::min<int64_t>(config.turn_ms, time_left[mover]) : config.turn_ms;
        const int64_t limit_ms = allowed + config.tolerance_ms;
        const bool match_limit = match_clock && time_left[mover] < config.turn_ms;
        ChildProcess& engine = game.engines[mover];
        if (!write_to_child(engine, request, after_ms(limit_ms))) {
            if (stop_requested()) return;
            if (engine.in_fd >= 0 && !engine.out_closed) {
                ++result.late_replies;
                game.lose(mover, Ending::Time, "did not read its input within " + std::to_string(limit_ms) + " ms");
            } else {
                game.lose(mover, Ending::Crash, exit_text(engine) + " instead of reading a move request");
            }
            return;
        }
        const auto asked = Clock::now();
        std::string line, message;
        const Answer answer = game.read_answer(mover, asked + std::chrono::milliseconds(limit_ms), line, &message);
        const int64_t reply_ms = elapsed_ms(asked);
        if (answer == Answer::Stopped) return;
        if (answer == Answer::Closed) {
            game.lose(mover, Ending::Crash, exit_text(engine) + " instead of replying");
            return;
        }
        result.max_reply_ms = std::max(result.max_reply_ms, reply_ms);
        if (answer == Answer::Timeout) {
            ++result.late_replies;
            game.lose(mover, Ending::Time,
                      "no reply within " + std::to_string(limit_ms) + " ms" +
                          (match_limit ? ", the time left on its match clock and the tolerance" : ""));
            return;
        }
        if (is_refusal(line)) {
            game.lose(mover, Ending::Error, "answered the move request with " + quoted(line));
            return;
        }
        Point p;
        const std::string illegal = illegal_reason(line, board, p);
        if (!illegal.empty()) {
            ++result.illegal_replies;
            game.lose(mover, Ending::Illegal,
                      "replied " + quoted(line) + illegal + " after " + std::to_string(reply_ms) + " ms");
            return;
        }
        if (match_clock) time_left[mover] = std::max<int64_t>(0, time_left[mover] - reply_ms);
        place_stone(board, p);
        result.moves.push_back(MoveRecord{mover, p, reply_ms, shortened(message, NoteBytes)});
        if (makes_five(board, p)) {
            result.winner = mover;
            result.ending = Ending::Five;
            return;
        }
        if (board_full(board)) {
            result.winner = -1;
            result.ending = Ending::FullBoard;
            return;
        }
    }
}

// name="quintet", version="1.1", ... as "quintet 1.1"; "" without a name.
std::string about_name(const std::string& line) {
    const auto value = [&](const std::string& key) -> std::string {
        const size_t at = line.find(key + "=\"");
        if (at == std::string::npos) return "";
        const size_t start = at + key.size() + 2, end = line.find('"', start);
        return end == std::string::npos ? "" : line.substr(start, end - start);
    };
    const std::string name = value("name"), version = value("version");
    if (name.empty()) return "";
    return shortened(version.empty() ? name : name + " " + version, 60);
}

}  // namespace

const char* ending_word(Ending ending) {
    switch (ending) {
        case Ending::Five: return "five";
        case Ending::FullBoard: return "full_board";
        case Ending::Time: return "time";
        case Ending::Illegal: return "illegal";
        case Ending::Error: return "error";
        case Ending::Crash: return "crash";
        case Ending::NoStart: return "no_start";
        case Ending::Interrupted: return "interrupted";
    }
    return "?";
}

bool has_result(const GameResult& game) {
    return game.ending != Ending::Interrupted && !(game.ending == Ending::NoStart && game.winner < 0);
}

GameResult play_game(const MatchConfig& config, int index, const std::vector<Point>& opening) {
    GameResult result;
    result.index = index;
    result.first = index % 2;
    result.opening = opening;
    MatchBoard board = empty_board(config.size);
    for (const Point p : opening) place_stone(board, p);

    Game game{config, result, {}};
    std::string problems[2];
    bool stopped = false;
    start_both(game, problems, stopped);
    if (stopped) {
        result.ending = Ending::Interrupted;
    } else if (!problems[0].empty() && !problems[1].empty()) {
        result.ending = Ending::NoStart;
        result.detail = "engine1 " + problems[0] + "; engine2 " + problems[1];
    } else if (!problems[0].empty() || !problems[1].empty()) {
        const int failed = problems[0].empty() ? 1 : 0;
        game.lose(failed, Ending::NoStart, problems[failed]);
    } else {
        // Freestyle (rule 0) is what the referee judges: five or more in a row wins.
        std::string limits = "INFO timeout_turn " + std::to_string(config.turn_ms) + "\nINFO timeout_match " +
                             std::to_string(config.match_ms) + "\nINFO rule 0\n";
        if (config.show_detail) limits += "INFO show_detail 1\n";
        for (auto& engine : game.engines)
            write_to_child(engine, limits, after_ms(config.turn_ms + config.tolerance_ms));
        play_moves(game, board);
    }
    stop_children(game.engines, "END\n", ReapGraceMs);
    result.stones = static_cast<int>(board.stones.size());
    return result;
}

void check_engines(const MatchConfig& config, EngineCheck (&checks)[2]) {
    GameResult ignored;
    Game game{config, ignored, {}};
    std::string problems[2];
    bool stopped = false;
    start_both(game, problems, stopped);
    for (int e = 0; e < 2; ++e) {
        checks[e] = EngineCheck{};
        checks[e].problem = stopped ? "stopped" : problems[e];
        checks[e].ok = checks[e].problem.empty();
        if (checks[e].ok) write_to_child(game.engines[e], "ABOUT\n", after_ms(config.tolerance_ms));
    }
    // An engine that does not answer ABOUT can play all the same; it is named by its file.
    const auto deadline = after_ms(std::max(config.tolerance_ms, 100));
    for (int e = 0; e < 2; ++e) {
        std::string line;
        if (!checks[e].ok) continue;
        const Answer answer = game.read_answer(e, deadline, line);
        if (answer == Answer::Line) checks[e].name = about_name(line);
        if (answer == Answer::Closed) {
            checks[e].ok = false;
            checks[e].problem = exit_text(game.engines[e]) + " after answering START";
        }
    }
    stop_children(game.engines, "END\n", ReapGraceMs);
}

}  // namespace quintet::selfplay
