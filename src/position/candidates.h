#pragma once
#include <cstddef>
#include <cstdint>

#include "position/position.h"
#include "search/weights.h"
#include "search/scored_move.h"

namespace quintet {

// Ordering score of an empty point for side s: its own threats with a stone
// there plus half of what the opponent's would be with the opponent's stone there.
int32_t score_point(const Position& pos, int8_t x, int8_t y, int side);

// Narrows the list to the replies the threat situation of the side to move
// calls for, keeping order; leaves it unchanged when nothing would remain.
void filter_candidates(const Position& pos, MoveList& list);
// The same on an array; returns the new length.
size_t filter_candidates(const Position& pos, ScoredMove* list, size_t count);

// The search's move list: filtered like filter_candidates, then each kept entry
// scored with score_point for the side to move. Returns the new length.
size_t filter_and_score_candidates(const Position& pos, ScoredMove* list, size_t count);

// Writes every empty point with proximity of at least 2, x then y ascending,
// with score 0; returns how many. `out` must have room for board_size squared.
size_t collect_near_points(const Position& pos, ScoredMove* out);

// Sum of PointWeights over a summary's counters (a ThreatSummary or its lanes).
template <typename Counters>
int32_t point_value(const Counters& summary) {
    int32_t total = 0;
    for (int k = 0; k < ThreatKindCount; ++k) total += PointWeights[k] * summary[k];
    return total;
}

}  // namespace quintet
