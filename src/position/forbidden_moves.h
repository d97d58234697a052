#pragma once
// Under renju, the points Black may not play, as the engine's searches ask: quickly for
// the many points that cannot be forbidden, through the rules module for the rest.
#include <cstddef>

#include "position/position.h"
#include "protocol/settings.h"
#include "search/scored_move.h"

namespace quintet {

// Whether the engine's rule forbids points of the side to move's lists: renju, Black to move.
inline bool black_lists_need_check(const Position& pos) {
    return settings.rule == Rule::Renju && pos.side_to_move == 1;
}

// Whether Black (+1) may not play the empty point (x, y) under renju.
bool black_forbidden(const Position& pos, int x, int y);

// Drops the points Black may not play from the list, keeping the order of the rest;
// returns the new length. Leaves the list alone unless black_lists_need_check.
size_t drop_forbidden_points(const Position& pos, ScoredMove* list, size_t count);
void drop_forbidden_points(const Position& pos, MoveList& list);

// Under renju, Black to move facing White's four: whether every point that completes
// White's five is one Black may not play (so White wins). False when there is none.
bool black_cannot_block_four(const Position& pos);

}  // namespace quintet
