#pragma once
#include <cstdint>

#include "position/position.h"

namespace quintet {

// Fail-soft negamax with null-window probes: the value of the position for
// the side to move, searched `depth` plies with the window (alpha, beta).
int32_t alpha_beta(Position& pos, int32_t alpha, int32_t beta, int32_t depth);

// Back to the search state of a freshly started process: all three tables
// empty, the call counters at 0, SearchAborted clear, the threat ply at 1, no
// memory reading kept. Tools and tests start from here.
void reset_search_state();

}  // namespace quintet
