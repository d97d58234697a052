#pragma once
#include <cstdint>

#include "position/position.h"

namespace quintet {

// Fail-soft negamax with null-window probes: the value of the position for
// the side to move, searched `depth` plies with the window (alpha, beta).
int32_t alpha_beta(Position& pos, int32_t alpha, int32_t beta, int32_t depth);

// Forgets the last memory reading (tools and tests start from a clean state).
void reset_memory_sampling();

}  // namespace quintet
