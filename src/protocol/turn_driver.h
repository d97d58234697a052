#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>

#include "position/move.h"
#include "position/position.h"
#include "search/scored_move.h"

namespace quintet {

using InfluenceMap = int32_t[BoardStride][BoardStride];

// Adds every stone's weight along its 8 rays up to the first stone: 3, 2, 1 for
// the side to move, 2, 1 for the opponent. The map must be zeroed first.
void build_influence_map(const Position& pos, InfluenceMap& map);

// The root candidates: points of influence 2 or more, scored for the side to move, filtered.
MoveList root_candidates(Position& pos);

// The engine's move for the side to move; none on a full board. The position
// is the same on return. With `detail`, every iteration that searched all its
// root moves without running out of time (or found a win) is written to it as
// a MESSAGE line, flushed at once.
std::optional<Move> choose_move(Position& pos, std::ostream* detail = nullptr);

// Depth of the last iteration choose_move began (0 when it began none).
extern int32_t last_root_depth;
// Its part of reset_search_state: no iteration begun.
void reset_turn_driver_state();

}  // namespace quintet
