#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "position/point_effects.h"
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

#if defined(__SSE2__) && defined(QUINTET_LANE_VECTORS)
// The same for lanes, in a few vector operations: the counters of kinds 0..7 widened
// to 16 bits and multiplied by their weights (all below 2^15) in pairs, then Five's.
inline int32_t point_value(const KindLanes& summary) {
    static_assert(PointWeights[7] < (1 << 15) && ThreatKindCount == 9);
    const __m128i counters = reinterpret_cast<const __m128i&>(summary.v);
    const __m128i widened = _mm_srai_epi16(_mm_unpacklo_epi8(counters, counters), 8);
    const __m128i weights = _mm_setr_epi16(PointWeights[0], PointWeights[1], PointWeights[2], PointWeights[3],
                                           PointWeights[4], PointWeights[5], PointWeights[6], PointWeights[7]);
    __m128i sums = _mm_madd_epi16(widened, weights);
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4e));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xb1));
    return _mm_cvtsi128_si32(sums) + PointWeights[8] * summary[8];
}
#endif

}  // namespace quintet
