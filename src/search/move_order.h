#pragma once
#include "position/position.h"
#include "search/scored_move.h"

namespace quintet {

// Highest score first. Up to 32 entries equal scores keep their order.
void sort_by_score(MoveList& list);

// Score given to the move that last cut off in a position on a later visit.
inline constexpr int32_t PromotedMoveScore = 10000;

// The ordered move list of an interior search node, as a fresh copy.
MoveList node_moves(Position& pos);

}  // namespace quintet
