#pragma once
#include <cstdint>

#include "position/position.h"

namespace quintet {

// Fail-soft negamax with null-window probes: the value of the position for
// the side to move, searched `depth` plies with the window (alpha, beta).
int32_t alpha_beta(Position& pos, int32_t alpha, int32_t beta, int32_t depth);

// The search's part of reset_search_state: the call counters at 0, no memory
// reading kept.
void reset_alpha_beta_state();

}  // namespace quintet
