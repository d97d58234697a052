#pragma once
#include <cstddef>

#include "position/position.h"
#include "search/node_lists.h"
#include "search/scored_move.h"

namespace quintet {

// Highest score first. Up to 32 entries equal scores keep their order.
void sort_by_score(ScoredMove* list, size_t count);
inline void sort_by_score(MoveList& list) { sort_by_score(list.data(), list.size()); }

// Score given to the move that last cut off in a position on a later visit.
inline constexpr int32_t PromotedMoveScore = 10000;

// The ordered move list of an interior search node, pushed on the node-list
// stack (the caller pops it).
NodeList push_node_moves(Position& pos);

// The same list as a copy of its own.
MoveList node_moves(Position& pos);

}  // namespace quintet
