#pragma once
// Shared by the developer tools: playing move lists and a search with the clock out of the way.
#include <cstdint>
#include <optional>
#include <string>

#include "position/position.h"

namespace quintet {

// Clears the position and plays "x,y x,y ..." in order; false (with a reason) on a bad move.
bool play_move_list(Position& pos, const std::string& moves, std::string& error);

// Empties every search table and counter, as a freshly started engine has them.
void start_fresh_search();

struct ThinkResult {
    std::optional<Move> move;
    int32_t depth = 0;
    uint64_t ab_calls = 0;
    uint64_t ts_calls = 0;
    int64_t ms = 0;
};

// choose_move from empty tables with a 600000 ms budget and time_left 1000000000.
ThinkResult think(Position& pos);

}  // namespace quintet
