#pragma once
#include <cstdint>

#include "position/position.h"

namespace quintet {

// Weighted difference of the two summaries, from the side to move's view.
int32_t static_eval(const Position& pos);

// +1 when side +1 has won or is sure to win, -1 likewise for side -1, else 0.
int outcome_test(const Position& pos);

}  // namespace quintet
