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

// Removes the points Black may not play from the list, keeping the order of the rest;
// returns the new length.
size_t remove_forbidden_points(const Position& pos, ScoredMove* list, size_t count);

// The same where black_lists_need_check, and nothing otherwise: inline, so that under
// another rule a list costs one test.
inline size_t drop_forbidden_points(const Position& pos, ScoredMove* list, size_t count) {
    return black_lists_need_check(pos) ? remove_forbidden_points(pos, list, count) : count;
}
inline void drop_forbidden_points(const Position& pos, MoveList& list) {
    list.resize(drop_forbidden_points(pos, list.data(), list.size()));
}

// Under renju, Black to move facing White's four: whether every point that completes
// White's five is one Black may not play (so White wins). False when there is none.
bool black_cannot_block_four(const Position& pos);

}  // namespace quintet
