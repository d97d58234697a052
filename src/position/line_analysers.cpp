#include "position/line_analysers.h"

#include <bit>
#include <cstring>

#include "position/line_bits.h"
#include "position/line_tables.h"

namespace quintet {
namespace {

inline uint32_t window_code(uint64_t own, int start, int len) {
    return (uint32_t{1} << len) | static_cast<uint32_t>((own >> start) & ((uint64_t{1} << len) - 1));
}

// A summary being worked on, with a tenth counter that takes the windows that
// count for no kind, so that counting needs no branch.
struct Tally {
    int8_t count[16];
};

inline Tally load_tally(const ThreatSummary& summary) {
    Tally t{};
    std::memcpy(t.count, summary.count, ThreatKindCount);
    return t;
}

inline ThreatSummary stored(const Tally& t) {
    ThreatSummary summary;
    std::memcpy(summary.count, t.count, ThreatKindCount);
    return summary;
}

inline void tally(Tally& t, int slot, int delta) { t.count[slot] = static_cast<int8_t>(t.count[slot] + delta); }

// One side's view of one line through a point: its stones and the nearest
// cells either side that stop a walk (the point itself aside). Every window the
// point can take part in, with or without a stone on it, has its extent fixed
// by these.
struct PointLine {
    uint64_t own;
    int bit;
    int below;  // nearest blocked cell behind the point
    int above;  // nearest blocked cell ahead of it
};

template <int D>
inline PointLine read_point_line(const LineBits& lines, int x, int y, int side) {
    const LineSpot at = line_spot<D>(x, y);
    const int own_index = colour_index(side);
    const uint64_t blocked = lines.stones[D][at.line][1 - own_index] | lines.walls[D][at.line];
    PointLine line;
    line.own = lines.stones[D][at.line][own_index];
    line.bit = at.bit;
    line.below = 63 - std::countl_zero(blocked & ((uint64_t{1} << at.bit) - 1));
    line.above = at.bit + 1 + std::countr_zero(blocked >> (at.bit + 1));
    return line;
}

// Kinds of the window through the point as the rows hold it (empty, for the
// searches' callers) and with an own stone on it.
inline void through_kinds(const PointLine& l, int& empty_kind, int& stone_kind) {
    const int start = l.bit - 5 > l.below + 1 ? l.bit - 5 : l.below + 1;
    const int end = l.bit + 5 < l.above - 1 ? l.bit + 5 : l.above - 1;
    const uint32_t code = window_code(l.own, start, end - start + 1);
    empty_kind = MirroredSlotTable[code];
    stone_kind = MirroredSlotTable[code | (uint32_t{1} << (l.bit - start))];
}

inline int through_empty_kind(const PointLine& l) {
    const int start = l.bit - 5 > l.below + 1 ? l.bit - 5 : l.below + 1;
    const int end = l.bit + 5 < l.above - 1 ? l.bit + 5 : l.above - 1;
    return MirroredSlotTable[window_code(l.own, start, end - start + 1)];
}

// The halves either side when the other colour takes the point, nearest cell first.
inline void add_halves(Tally& summary, const PointLine& l, int delta) {
    const int behind_start = l.bit - 6 > l.below + 1 ? l.bit - 6 : l.below + 1;
    tally(summary, WindowSlotTable[window_code(l.own, behind_start, l.bit - behind_start)], delta);
    const int ahead_end = l.bit + 6 < l.above - 1 ? l.bit + 6 : l.above - 1;
    tally(summary, MirroredSlotTable[window_code(l.own, l.bit + 1, ahead_end - l.bit)], delta);
}

// summary becomes what it would be with a stone of `colour` on the empty point.
template <int D>
inline void place_on_line(Tally& summary, const LineBits& lines, int x, int y, int side, int colour) {
    const PointLine l = read_point_line<D>(lines, x, y, side);
    if (colour == side) {
        int empty_kind = NoKindSlot, stone_kind = NoKindSlot;
        through_kinds(l, empty_kind, stone_kind);
        tally(summary, empty_kind, -1);
        tally(summary, stone_kind, 1);
    } else {
        tally(summary, through_empty_kind(l), -1);
        add_halves(summary, l, 1);
    }
}

inline void place_on_lines(Tally& summary, const LineBits& lines, int x, int y, int side, int colour) {
    place_on_line<0>(summary, lines, x, y, side, colour);
    place_on_line<1>(summary, lines, x, y, side, colour);
    place_on_line<2>(summary, lines, x, y, side, colour);
    place_on_line<3>(summary, lines, x, y, side, colour);
}

// Both outcomes for one side at once: with its own stone and with the other colour's.
template <int D>
inline void place_either_on_line(Tally& own_stone, Tally& other_stone, const LineBits& lines, int x, int y, int side) {
    const PointLine l = read_point_line<D>(lines, x, y, side);
    int empty_kind = NoKindSlot, stone_kind = NoKindSlot;
    through_kinds(l, empty_kind, stone_kind);
    tally(own_stone, empty_kind, -1);
    tally(own_stone, stone_kind, 1);
    tally(other_stone, empty_kind, -1);
    add_halves(other_stone, l, 1);
}

// The windows of `side` through the empty point with `placed` (0, +1 or -1) on it, added.
template <int D>
inline void add_point_line(Tally& summary, const LineBits& lines, int x, int y, int side, int placed) {
    const PointLine l = read_point_line<D>(lines, x, y, side);
    if (placed == -side) {
        add_halves(summary, l, 1);
        return;
    }
    int empty_kind = NoKindSlot, stone_kind = NoKindSlot;
    through_kinds(l, empty_kind, stone_kind);
    tally(summary, placed == side ? stone_kind : empty_kind, 1);
}

}  // namespace

namespace {

// The window (or the two halves) of `side` through (x, y) as the board holds it.
template <int D>
void count_board_line(ThreatSummary& summary, const Position& pos, int x, int y, int side, int delta) {
    const PointLine l = read_point_line<D>(pos.lines, x, y, side);
    Tally t = load_tally(summary);
    if (pos.cells[x][y] == -side) {
        add_halves(t, l, delta);
    } else {
        tally(t, through_empty_kind(l), delta);  // the rows hold the point's own stone, if any
    }
    summary = stored(t);
}

}  // namespace

template <Direction D>
void add_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    count_board_line<static_cast<int>(D)>(summary, pos, x, y, side, 1);
}
template <Direction D>
void remove_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    count_board_line<static_cast<int>(D)>(summary, pos, x, y, side, -1);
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
    Tally first = load_tally(pos.threats[0]);
    Tally second = load_tally(pos.threats[1]);
    place_on_lines(first, pos.lines, x, y, 1, colour);
    place_on_lines(second, pos.lines, x, y, -1, colour);
    pos.threats[0] = stored(first);
    pos.threats[1] = stored(second);
    pos.cells[x][y] = colour;
    set_line_stone(pos.lines, x, y, colour);
}

ThreatSummary threats_after(const Position& pos, int x, int y, int colour, int side) {
    Tally t = load_tally(summary_of(pos, side));
    place_on_lines(t, pos.lines, x, y, side, colour);
    return stored(t);
}

void threats_after_either(const Position& pos, int x, int y, int side, ThreatSummary& own_stone,
                          ThreatSummary& other_stone) {
    Tally own = load_tally(summary_of(pos, side));
    Tally other = own;
    place_either_on_line<0>(own, other, pos.lines, x, y, side);
    place_either_on_line<1>(own, other, pos.lines, x, y, side);
    place_either_on_line<2>(own, other, pos.lines, x, y, side);
    place_either_on_line<3>(own, other, pos.lines, x, y, side);
    own_stone = stored(own);
    other_stone = stored(other);
}

void add_point_windows(ThreatSummary& summary, const Position& pos, int x, int y, int side, int placed) {
    Tally t = load_tally(summary);
    add_point_line<0>(t, pos.lines, x, y, side, placed);
    add_point_line<1>(t, pos.lines, x, y, side, placed);
    add_point_line<2>(t, pos.lines, x, y, side, placed);
    add_point_line<3>(t, pos.lines, x, y, side, placed);
    summary = stored(t);
}

}  // namespace quintet
