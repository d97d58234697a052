#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "position/line_bits.h"
#include "position/move.h"
#include "position/point_effects.h"
#include "position/threat_summary.h"

namespace quintet {

// The smallest box holding some stones (min > max when there are none).
struct StoneBounds {
    int8_t min_x = BoardStride, max_x = -1, min_y = BoardStride, max_y = -1;
};

struct Position {
    int32_t proximity[BoardStride][BoardStride] = {};
    int32_t cells[BoardStride][BoardStride] = {};
    uint64_t hash = 0;
    ThreatSummary threats[2] = {};  // [0] side +1, [1] side -1
    int32_t move_count = 0;
    int32_t side_to_move = 1;
    Move last_move;
    int32_t last_colour = 0;
    std::vector<Move> move_stack;
    std::vector<std::array<ThreatSummary, 2>> threat_stack;
    // The stones again as line rows, which the line analysers read.
    LineBits lines;
    // Derived from the stones and refreshed as the analysers read it: a cache,
    // not part of the position, so reading a const Position may update it.
    mutable PointEffects effects;
    // bounds[k]: the box of the first k stones played, so that a scan for points
    // near the stones need not cover the whole board.
    StoneBounds bounds[BoardCells + 1];

    Position();
};

inline int summary_index(int side) { return side == 1 ? 0 : 1; }
inline const ThreatSummary& summary_of(const Position& pos, int side) { return pos.threats[summary_index(side)]; }

void clear(Position& pos);
// Places a stone of side_to_move on (x, y); the caller guarantees an empty, in-board point.
void make_move(Position& pos, int8_t x, int8_t y);
// Takes back the most recent stone; does nothing on an empty position.
void undo_move(Position& pos);
// Adds (stone placed) or subtracts (stone removed) the nearness weights around last_move.
void update_proximity(Position& pos);

}  // namespace quintet
