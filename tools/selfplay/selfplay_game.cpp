#include "selfplay_game.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "child_process.h"
#include "game_record.h"
#include "stop_signal.h"

namespace quintet::selfplay {
namespace {

using Clock = ChildClock;

constexpr int StartReplyMs = 5000;       // START may come before the engine has built its tables
constexpr int ReapGraceMs = 1000;        // after END, before the engine's process group is killed
constexpr int ExitWaitMs = 1000;         // after an engine's output ends, to learn how it ended
constexpr int StderrSliceMs = 100;       // how often a wait passes on what an engine wrote to stderr
constexpr size_t MaxTranscript = 20000;  // lines kept for the log, a game
constexpr size_t NoteBytes = 120;        // of a MESSAGE line in a move's record
constexpr size_t QuoteBytes = 80;        // of a reply quoted in a forfeit's reason

int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

Clock::time_point after_ms(int64_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

ChildOptions engine_options(const MatchConfig& config, const EngineEntry& engine) {
    ChildOptions options;
    options.stderr_to = ChildStderr::Pipe;  // passed on line by line, labelled
    options.strip_cr = true;                // replies are compared without a trailing '\r'
    options.working_dir = engine.dir.empty() ? nullptr : engine.dir.c_str();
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

// The engines of a game or of the check, with what passes between them and the runner.
struct Link {
    const MatchConfig& config;
    const std::function<void(int, const std::string&)>& on_stderr;
    std::vector<ChildProcess> children;
    std::vector<TranscriptLine>* transcript = nullptr;  // none for the check
    size_t* dropped = nullptr;
    Clock::time_point began = Clock::now();

    void note(int engine, char direction, std::string_view text) {
        if (transcript == nullptr) return;
        if (transcript->size() >= MaxTranscript) {
            ++*dropped;
            return;
        }
        transcript->push_back(TranscriptLine{engine, direction, elapsed_ms(began), std::string(text)});
    }

    // The complete lines of the engine's standard error so far (all of it at the end).
    void pass_stderr(int engine, bool all = false) {
        std::string& text = children[static_cast<size_t>(engine)].err_text;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            note(engine, '!', line);
            if (on_stderr) on_stderr(engine, line);
        }
        text.erase(0, start);
        if (all && !text.empty()) {
            note(engine, '!', text);
            if (on_stderr) on_stderr(engine, text);
            text.clear();
        }
    }

    bool send(int engine, const std::string& text, Clock::time_point deadline) {
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            note(engine, '<', std::string_view(text).substr(start, end - start));
        return write_to_child(children[static_cast<size_t>(engine)], text, deadline);
    }

    // The engine's next line that is not a remark (the text of the last MESSAGE in
    // `message`, when given); what it writes to stderr meanwhile is passed on as it comes.
    Answer read_answer(int engine, Clock::time_point deadline, std::string& line, std::string* message = nullptr) {
        ChildProcess& child = children[static_cast<size_t>(engine)];
        for (;;) {
            const auto slice = std::min(deadline, Clock::now() + std::chrono::milliseconds(StderrSliceMs));
            const ChildRead r = read_child_line(child, line, slice);
            pass_stderr(engine);
            if (r == ChildRead::Closed) return Answer::Closed;
            if (r == ChildRead::Timeout) {
                if (stop_requested()) return Answer::Stopped;
                if (Clock::now() >= deadline) return Answer::Timeout;
                continue;
            }
            note(engine, '>', line);
            if (!is_remark(line)) return Answer::Line;
            if (message != nullptr && starts_with_word(line, "MESSAGE"))
                *message = line.substr(std::min<size_t>(8, line.size()));
        }
    }

    // What came while nothing was asked answers nothing: a remark, whatever it says.
    void drain(int engine) {
        std::string line;
        while (read_child_line(children[static_cast<size_t>(engine)], line, after_ms(1)) == ChildRead::Line)
            note(engine, '>', line);
        pass_stderr(engine);
    }

    void stop_all() {
        stop_children(children, "END\n", ReapGraceMs);
        for (size_t e = 0; e < children.size(); ++e) pass_stderr(static_cast<int>(e), true);
    }
};

// Why an engine did not answer START with OK; "" when it did.
std::string start_problem(ChildProcess& child, Answer answer, const std::string& line, int wait_ms) {
    switch (answer) {
        case Answer::Line: return line == "OK" ? "" : "answered START with " + quoted(line);
        case Answer::Timeout: return "did not answer START within " + std::to_string(wait_ms) + " ms";
        case Answer::Closed: return exit_text(child) + " before answering START";
        case Answer::Stopped: return "stopped";
    }
    return "";
}

// Starts every engine and sends START to each before any answer is awaited, so that their
// start-ups overlap. The reasons an engine did not start, "" for one that did; `stopped` when
// the match stopped meanwhile.
std::vector<std::string> start_all(Link& link, const std::vector<const EngineEntry*>& engines, bool& stopped) {
    const MatchConfig& config = link.config;
    std::vector<std::string> problems(engines.size());
    std::vector<bool> started(engines.size());
    link.children.resize(engines.size());
    for (size_t e = 0; e < engines.size(); ++e) {
        std::string error;
        started[e] = start_child(link.children[e], engines[e]->argv, engine_options(config, *engines[e]), error);
        if (!started[e]) {
            problems[e] = "could not be started (" + error + ")";
            continue;
        }
        link.send(static_cast<int>(e), "START " + std::to_string(config.size) + "\n", after_ms(StartReplyMs));
    }
    const int wait_ms = std::max(StartReplyMs, config.tolerance_ms);
    const auto deadline = after_ms(wait_ms);
    stopped = false;
    for (size_t e = 0; e < engines.size(); ++e) {
        if (!started[e]) continue;
        std::string line;
        const Answer answer = link.read_answer(static_cast<int>(e), deadline, line);
        stopped = stopped || answer == Answer::Stopped;
        problems[e] = start_problem(link.children[e], answer, line, wait_ms);
    }
    return problems;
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

struct Game {
    Link& link;
    GameResult& result;
    const EngineEntry* const (&engines)[2];

    void lose(int side, Ending ending, std::string detail) {
        result.winner = 1 - side;
        result.ending = ending;
        result.detail = std::move(detail);
    }
};

void play_moves(Game& game, MatchBoard& board) {
    const MatchConfig& config = game.link.config;
    GameResult& result = game.result;
    int64_t time_left[2] = {game.engines[0]->game_ms, game.engines[1]->game_ms};
    bool in_step[2] = {};
    for (int mover = result.first;; mover = 1 - mover) {
        const EngineEntry& entry = *game.engines[mover];
        SideTiming& timing = result.timing[mover];
        const bool game_clock = entry.game_ms > 0;
        game.link.drain(mover);
        std::string request;
        if (game_clock) request = "INFO time_left " + std::to_string(time_left[mover]) + "\n";
        request += move_request(board, in_step[mover]);
        in_step[mover] = true;

        // Whichever clock runs out first sets the budget; the tolerance covers the
        // scheduling and pipe delays that the measurement includes.
        const int64_t budget = game_clock ? std::min<int64_t>(entry.turn_ms, time_left[mover]) : entry.turn_ms;
        const int64_t limit_ms = budget + config.tolerance_ms;
        const bool clock_limit = game_clock && time_left[mover] < entry.turn_ms;
        ChildProcess& engine = game.link.children[static_cast<size_t>(mover)];
        if (!game.link.send(mover, request, after_ms(limit_ms))) {
            if (stop_requested()) return;
            if (engine.in_fd >= 0 && !engine.out_closed) {
                timing.time_losses = 1;
                game.lose(mover, Ending::Time, "did not read its input within " + std::to_string(limit_ms) + " ms");
            } else {
                game.lose(mover, Ending::Crash, exit_text(engine) + " instead of reading a move request");
            }
            return;
        }
        const auto asked = Clock::now();
        std::string line, message;
        const Answer answer = game.link.read_answer(mover, asked + std::chrono::milliseconds(limit_ms), line, &message);
        const int64_t reply_ms = elapsed_ms(asked);
        if (answer == Answer::Stopped) return;
        if (answer == Answer::Closed) {
            game.lose(mover, Ending::Crash, exit_text(engine) + " instead of replying");
            return;
        }
        timing.max_reply_ms = std::max(timing.max_reply_ms, reply_ms);
        timing.used_ms += reply_ms;
        if (answer == Answer::Timeout) {
            timing.time_losses = 1;
            game.lose(mover, Ending::Time,
                      "no reply within " + std::to_string(limit_ms) + " ms" +
                          (clock_limit ? ", the time left on its game clock and the tolerance" : ""));
            return;
        }
        if (reply_ms > budget) ++timing.over_budget;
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
        if (game_clock) time_left[mover] = std::max<int64_t>(0, time_left[mover] - reply_ms);
        const Verdict verdict = play_refereed(board, config.rule, p);
        result.moves.push_back(MoveRecord{mover, p, reply_ms, shortened(message, NoteBytes)});
        if (verdict.forbidden != Forbidden::None) {
            result.forbidden = verdict.forbidden;
            game.lose(mover, Ending::Forbidden, "played " + point_text(p) + ", a " + forbidden_text(verdict.forbidden));
            return;
        }
        if (!verdict.line.empty()) {
            result.winner = mover;
            result.ending = Ending::Five;
            return;
        }
        if (board_full(board)) {
            result.winner = -1;
            result.ending = Ending::FullBoard;
            return;
        }
        if (config.draw_after > 0 && static_cast<int>(board.stones.size()) >= config.draw_after) {
            result.winner = -1;
            result.ending = Ending::DrawAfter;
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

// The INFO lines an engine gets before its first move: its own clocks and memory, the rule,
// then its own further lines.
std::string settings_lines(const MatchConfig& config, const EngineEntry& engine) {
    std::string text = "INFO timeout_turn " + std::to_string(engine.turn_ms) + "\nINFO timeout_match " +
                       std::to_string(engine.game_ms) + "\nINFO max_memory " + std::to_string(engine.max_memory) +
                       "\nINFO rule " + std::to_string(static_cast<int>(config.rule)) + "\n";
    if (config.show_detail) text += "INFO show_detail 1\n";
    for (const auto& [key, value] : engine.info) text += "INFO " + key + " " + value + "\n";
    return text;
}

}  // namespace

GameResult play_game(const MatchConfig& config, const EngineEntry* const (&engines)[2], int first,
                     const std::vector<Point>& opening, const std::function<void(int, const std::string&)>& on_stderr) {
    GameResult result;
    result.first = first;
    result.opening = opening;
    MatchBoard board = empty_board(config.size);
    for (const Point p : opening) place_stone(board, p);

    Link link{config, on_stderr, {}, &result.transcript, &result.transcript_dropped};
    Game game{link, result, engines};
    bool stopped = false;
    const std::vector<std::string> problems = start_all(link, {engines[0], engines[1]}, stopped);
    if (stopped) {
        result.ending = Ending::Interrupted;
    } else if (!problems[0].empty() && !problems[1].empty()) {
        result.ending = Ending::NoStart;
        result.detail = engines[0]->label + " " + problems[0] + "; " + engines[1]->label + " " + problems[1];
    } else if (!problems[0].empty() || !problems[1].empty()) {
        const int failed = problems[0].empty() ? 1 : 0;
        game.lose(failed, Ending::NoStart, problems[failed]);
    } else {
        for (int side = 0; side < 2; ++side)
            link.send(side, settings_lines(config, *engines[side]),
                      after_ms(engines[side]->turn_ms + config.tolerance_ms));
        play_moves(game, board);
    }
    link.stop_all();
    result.stones = static_cast<int>(board.stones.size());
    return result;
}

std::vector<EngineCheck> check_engines(const MatchConfig& config, const std::vector<EngineEntry>& engines,
                                       const std::function<void(int, const std::string&)>& on_stderr) {
    Link link{config, on_stderr, {}};
    std::vector<const EngineEntry*> entries;
    for (const EngineEntry& e : engines) entries.push_back(&e);
    bool stopped = false;
    const std::vector<std::string> problems = start_all(link, entries, stopped);
    std::vector<EngineCheck> checks(engines.size());
    for (size_t e = 0; e < engines.size(); ++e) {
        checks[e].problem = stopped ? "stopped" : problems[e];
        checks[e].ok = checks[e].problem.empty();
        if (checks[e].ok) link.send(static_cast<int>(e), "ABOUT\n", after_ms(config.tolerance_ms));
    }
    // An engine that does not answer ABOUT can play all the same; it is named by its file.
    const auto deadline = after_ms(std::max(config.tolerance_ms, 100));
    for (size_t e = 0; e < engines.size(); ++e) {
        std::string line;
        if (!checks[e].ok) continue;
        const Answer answer = link.read_answer(static_cast<int>(e), deadline, line);
        if (answer == Answer::Line) checks[e].name = about_name(line);
        if (answer == Answer::Closed) {
            checks[e].ok = false;
            checks[e].problem = exit_text(link.children[e]) + " after answering START";
        }
    }
    link.stop_all();
    return checks;
}

}  // namespace quintet::selfplay
