#pragma once
// One refereed game between two engine processes over the protocol.
#include <cstdint>
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::selfplay {

using namespace quintet::match;

struct MatchConfig {
    int games = 2;
    int size = 15;
    int turn_ms = 1000;
    int64_t match_ms = 180000;  // 0: no match clock (time_left is then never sent)
    int tolerance_ms = 1000;
    int opening_moves = 0;
    uint64_t seed = 1;
    std::string log_path;
    std::vector<std::string> engine_argv[2];
};

struct MoveRecord {
    int engine = 0;  // 0 for engine1, 1 for engine2
    Point point;
    int64_t reply_ms = 0;
};

struct GameResult {
    int first = 0;    // the engine that moved first after the opening
    int winner = -1;  // 0 engine1, 1 engine2, -1 a draw
    // five, full_board, illegal, late, match_time, exited, bad_start
    std::string reason;
    std::string detail;  // what the losing engine did, for the log
    std::vector<Point> opening;
    std::vector<MoveRecord> moves;
    int stones = 0;  // on the board at the end, opening included
    int64_t max_reply_ms = 0;
    int late_replies = 0;
    int illegal_replies = 0;
};

// Plays game `index` (from 0): engines started fresh, engine1 moving first after the
// opening in even games and engine2 in odd ones.
GameResult play_game(const MatchConfig& config, int index, const std::vector<Point>& opening);

}  // namespace quintet::selfplay
