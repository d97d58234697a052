/*
 * Pairs a move with its ordering score, zero until set.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "position/move.h"

namespace quintet {

struct ScoredMove {
    Move move;
    int32_t score = 0;
};

using MoveList = std::vector<ScoredMove>;

}  // namespace quintet
