#pragma once
#include <cstdint>

#include "position/position.h"
#include "search/scored_move.h"

namespace quintet {

// Ordering score of an empty point for side s: its own threats with a stone
// there plus half of what the opponent's would be with the opponent's stone there.
int32_t score_point(Position& pos, int8_t x, int8_t y, int side);

// Narrows the list to the replies the threat situation of the side to move
// calls for, keeping order; leaves it unchanged when nothing would remain.
void filter_candidates(Position& pos, MoveList& list);

// Sum of PointWeights over a summary's counters.
int32_t point_value(const ThreatSummary& summary);

}  // namespace quintet
