#include "position/line_analysers.h"

#include <bit>

#include "position/line_bits.h"
#include "position/line_tables.h"

namespace quintet {
namespace {

inline void bump(ThreatSummary& summary, int kind, int delta) {
    if (kind >= 0) summary[kind] = static_cast<int8_t>(summary[kind] + delta);
}

inline uint32_t window_code(uint64_t own, int start, int len) {
    return (uint32_t{1} << len) | static_cast<uint32_t>((own >> start) & ((uint64_t{1} << len) - 1));
}

// One line of one side: `own` are its stones, `blocked` the cells that stop a
// walk (opponent stones and walls), `bit` the analysed cell. The walls make
// sure a blocked cell exists on either side within the row.
inline void count_line_bits(ThreatSummary& summary, uint64_t own, uint64_t blocked, int bit, int delta) {
    const uint64_t below = blocked & ((uint64_t{1} << bit) - 1);
    const int nearest_below = 63 - std::countl_zero(below);
    const int nearest_above = bit + 1 + std::countr_zero(blocked >> (bit + 1));
    if (((blocked >> bit) & 1) == 0) {
        // A window through the cell: up to 5 cells on either side, read from
        // the far end behind it, so its code is the mirror of the row's bits.
        const int start = bit - 5 > nearest_below + 1 ? bit - 5 : nearest_below + 1;
        const int end = bit + 5 < nearest_above - 1 ? bit + 5 : nearest_above - 1;
        bump(summary, MirroredKindTable[window_code(own, start, end - start + 1)], delta);
        return;
    }
    // The cell blocks this side: the halves behind and ahead, each read nearest cell first.
    const int behind_start = bit - 6 > nearest_below + 1 ? bit - 6 : nearest_below + 1;
    bump(summary, WindowKindTable[window_code(own, behind_start, bit - behind_start)], delta);
    const int ahead_end = bit + 6 < nearest_above - 1 ? bit + 6 : nearest_above - 1;
    bump(summary, MirroredKindTable[window_code(own, bit + 1, ahead_end - bit)], delta);
}

// The window of `side` through (x, y) in direction D, with `placed` (0, +1 or
// -1) standing on (x, y) in place of what the rows hold there.
template <int D>
inline void count_line(ThreatSummary& summary, const LineBits& lines, int x, int y, int side, int delta, int placed) {
    const LineSpot at = line_spot<D>(x, y);
    const int own_index = colour_index(side);
    const uint64_t cell = uint64_t{1} << at.bit;
    uint64_t own = lines.stones[D][at.line][own_index];
    uint64_t blocked = lines.stones[D][at.line][1 - own_index] | lines.walls[D][at.line];
    if (placed == side) {
        own |= cell;
    } else if (placed == -side) {
        blocked |= cell;
    }
    count_line_bits(summary, own, blocked, at.bit, delta);
}

inline void count_all_lines(ThreatSummary& summary, const LineBits& lines, int x, int y, int side, int delta,
                            int placed) {
    count_line<0>(summary, lines, x, y, side, delta, placed);
    count_line<1>(summary, lines, x, y, side, delta, placed);
    count_line<2>(summary, lines, x, y, side, delta, placed);
    count_line<3>(summary, lines, x, y, side, delta, placed);
}

}  // namespace

template <Direction D>
void add_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    count_line<static_cast<int>(D)>(summary, pos.lines, x, y, side, 1, 0);
}
template <Direction D>
void remove_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    count_line<static_cast<int>(D)>(summary, pos.lines, x, y, side, -1, 0);
}

template void add_line_threats<Direction::AlongY>(ThreatSummary&, const Position&, int, int, int);
template void add_line_threats<Direction::AlongX>(ThreatSummary&, const Position&, int, int, int);
template void add_line_threats<Direction::Diagonal>(ThreatSummary&, const Position&, int, int, int);
template void add_line_threats<Direction::AntiDiagonal>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::AlongY>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::AlongX>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::Diagonal>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::AntiDiagonal>(ThreatSummary&, const Position&, int, int, int);

void update_threats(Position& pos) {
    const int x = pos.last_move.x;
    const int y = pos.last_move.y;
    const int colour = pos.last_colour;
    count_all_lines(pos.threats[0], pos.lines, x, y, 1, -1, 0);
    count_all_lines(pos.threats[1], pos.lines, x, y, -1, -1, 0);
    count_all_lines(pos.threats[0], pos.lines, x, y, 1, 1, colour);
    count_all_lines(pos.threats[1], pos.lines, x, y, -1, 1, colour);
    pos.cells[x][y] = colour;
    set_line_stone(pos.lines, x, y, colour);
}

ThreatSummary threats_after(const Position& pos, int x, int y, int colour, int side) {
    ThreatSummary summary = summary_of(pos, side);
    count_all_lines(summary, pos.lines, x, y, side, -1, 0);
    count_all_lines(summary, pos.lines, x, y, side, 1, colour);
    return summary;
}

void count_point_lines(ThreatSummary& summary, const Position& pos, int x, int y, int side, int placed, int delta) {
    count_all_lines(summary, pos.lines, x, y, side, delta, placed);
}

}  // namespace quintet
