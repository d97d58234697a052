#pragma once
#include <cstdint>

#include "position/threat_summary.h"

namespace quintet {

// What the threats one stone would create are worth (move ordering).
inline constexpr int32_t PointWeights[ThreatKindCount] = {1, 4, 4, 16, 16, 64, 64, 256, 10000};
// What a whole position's threats are worth (static evaluation).
inline constexpr int32_t EvalWeights[ThreatKindCount] = {3, 15, 45, 180, 280, 485, 580, 850, 10000000};

inline constexpr int32_t WinScore = 2147483646;
inline constexpr int32_t LossScore = -2147483646;
// What a search the clock cut returns when every move it finished lost: below every
// evaluation, but not a proof (the moves it did not reach may hold), so nothing takes it
// for one. Its parent sees UnprovenWinScore, which it may cut off on but never stores.
inline constexpr int32_t UnprovenLossScore = LossScore + 1;
inline constexpr int32_t UnprovenWinScore = WinScore - 1;
inline constexpr int8_t ProvenDepth = 99;

}  // namespace quintet
