#include "selfplay_game.h"

#include <algorithm>
#include <chrono>

#include "child_process.h"

namespace quintet::selfplay {
namespace {

using Clock = ChildClock;

constexpr int StartReplyMs = 5000;  // START may come before the engine has built its tables
constexpr int ReapGraceMs = 1000;

// Replies are compared without a trailing '\r'; an engine's stderr goes to the runner's.
constexpr ChildOptions EngineOptions{.stderr_to = ChildStderr::Inherit, .strip_cr = true};

int64_t elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

Clock::time_point after_ms(int64_t ms) { return Clock::now() + std::chrono::milliseconds(ms); }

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

void lose(GameResult& result, int engine, const char* reason, std::string detail) {
    result.winner = 1 - engine;
    result.reason = reason;
    result.detail = std::move(detail);
}

// Both engines are started before either START is awaited, so their start-up overlaps.
// True when both answered OK; otherwise the result says who lost (or a draw when both failed).
bool start_both(const MatchConfig& config, ChildProcess (&engines)[2], GameResult& result) {
    bool started[2] = {};
    for (int e = 0; e < 2; ++e) {
        // A program that cannot be started counts as one that exits at once.
        std::string error;
        started[e] = start_child(engines[e], config.engine_argv[e], EngineOptions, error) &&
                     write_to_child(engines[e], "START " + std::to_string(config.size) + "\n", after_ms(StartReplyMs));
    }
    const auto deadline = after_ms(std::max(StartReplyMs, config.turn_ms + config.tolerance_ms));
    bool ok[2] = {};
    std::string why[2];
    for (int e = 0; e < 2; ++e) {
        std::string line;
        const ChildRead r = started[e] ? read_child_line(engines[e], line, deadline) : ChildRead::Closed;
        ok[e] = r == ChildRead::Line && line == "OK";
        if (r == ChildRead::Line && !ok[e]) {
            ++result.illegal_replies;
            why[e] = "answered START with \"" + line + "\"";
        } else if (!ok[e]) {
            why[e] = r == ChildRead::Timeout ? "did not answer START" : "exited before answering START";
        }
    }
    if (ok[0] && ok[1]) return true;
    if (!ok[0] && !ok[1]) {
        result.winner = -1;
        result.reason = "bad_start";
        result.detail = "engine1 " + why[0] + "; engine2 " + why[1];
    } else {
        const int failed = ok[0] ? 1 : 0;
        lose(result, failed, "bad_start", why[failed]);
    }
    return false;
}

}  // namespace

GameResult play_game(const MatchConfig& config, int index, const std::vector<Point>& opening) {
    GameResult result;
    result.first = index % 2;
    result.opening = opening;
    MatchBoard board = empty_board(config.size);
    for (const Point p : opening) place_stone(board, p);

    ChildProcess engines[2];
    if (start_both(config, engines, result)) {
        const std::string limits = "INFO timeout_turn " + std::to_string(config.turn_ms) + "\nINFO timeout_match " +
                                   std::to_string(config.match_ms) + "\n";
        for (auto& engine : engines) write_to_child(engine, limits, after_ms(config.turn_ms + config.tolerance_ms));

        int64_t time_left[2] = {config.match_ms, config.match_ms};
        bool in_step[2] = {};
        for (int mover = result.first;; mover = 1 - mover) {
            const bool match_clock = config.match_ms > 0;
            std::string request;
            if (match_clock) request = "INFO time_left " + std::to_string(time_left[mover]) + "\n";
            request += move_request(board, in_step[mover]);
            in_step[mover] = true;

            // Whichever clock runs out first sets the deadline; the tolerance covers the
            // scheduling and pipe delays that the measurement includes.
            const int64_t allowed = match_clock ? std::min<int64_t>(config.turn_ms, time_left[mover]) : config.turn_ms;
            const int64_t limit_ms = allowed + config.tolerance_ms;
            const bool sent = write_to_child(engines[mover], request, after_ms(limit_ms));
            const auto asked = Clock::now();
            std::string line;
            const ChildRead r = sent
                                    ? read_child_line(engines[mover], line, asked + std::chrono::milliseconds(limit_ms))
                                    : ChildRead::Closed;
            const int64_t reply_ms = elapsed_ms(asked);

            if (r == ChildRead::Closed) {
                lose(result, mover, "exited", "closed its output instead of replying");
                break;
            }
            result.max_reply_ms = std::max(result.max_reply_ms, reply_ms);
            if (r == ChildRead::Timeout) {
                ++result.late_replies;
                const bool match_limit = match_clock && time_left[mover] < config.turn_ms;
                lose(result, mover, match_limit ? "match_time" : "late",
                     "no reply within " + std::to_string(limit_ms) + " ms");
                break;
            }
            Point p;
            if (!parse_move_reply(line, config.size, p) || !is_empty_point(board, p)) {
                ++result.illegal_replies;
                lose(result, mover, "illegal", "replied \"" + line + "\" after " + std::to_string(reply_ms) + " ms");
                break;
            }
            if (match_clock) time_left[mover] = std::max<int64_t>(0, time_left[mover] - reply_ms);
            place_stone(board, p);
            result.moves.push_back(MoveRecord{mover, p, reply_ms});
            if (makes_five(board, p)) {
                result.winner = mover;
                result.reason = "five";
                break;
            }
            if (board_full(board)) {
                result.winner = -1;
                result.reason = "full_board";
                break;
            }
        }
    }
    stop_children(engines, "END\n", ReapGraceMs);
    result.stones = static_cast<int>(board.stones.size());
    return result;
}

}  // namespace quintet::selfplay
