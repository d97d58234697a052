#include "position/line_analysers.h"

#include <bit>
#include <cstring>

#include "position/line_bits.h"
#include "position/line_tables.h"
#include "position/rules.h"

namespace quintet {
namespace {

inline uint32_t window_code(uint64_t own, int start, int len) {
    return (uint32_t{1} << len) | static_cast<uint32_t>((own >> start) & ((uint64_t{1} << len) - 1));
}

// Unit[slot]: one window of that slot.
const std::array<KindLanes, NoKindSlot + 1> Unit = [] {
    std::array<KindLanes, NoKindSlot + 1> units{};
    for (int slot = 0; slot <= NoKindSlot; ++slot) units[slot].v[slot] = 1;
    return units;
}();

inline void tally(KindLanes& t, int slot, int delta) { t.v[slot] = static_cast<uint8_t>(t.v[slot] + delta); }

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

// The cells of the window through the point (at most 5 either side, up to the nearest
// blocked cells), and of the halves either side of it (at most 6 cells each).
inline int through_first(const PointLine& l) { return l.bit - 5 > l.below + 1 ? l.bit - 5 : l.below + 1; }
inline int through_last(const PointLine& l) { return l.bit + 5 < l.above - 1 ? l.bit + 5 : l.above - 1; }
inline int behind_first(const PointLine& l) { return l.bit - 6 > l.below + 1 ? l.bit - 6 : l.below + 1; }
inline int ahead_last(const PointLine& l) { return l.bit + 6 < l.above - 1 ? l.bit + 6 : l.above - 1; }

inline uint32_t through_code(const PointLine& l, int& start) {
    start = through_first(l);
    const int end = through_last(l);
    return window_code(l.own, start, end - start + 1);
}

inline int through_empty_kind(const PointLine& l) {
    int start = 0;
    return MirroredSlotTable[through_code(l, start)];
}

// The kind slots of one view of a line through an empty point: the window
// through it empty and with an own stone, and the halves either side (nearest
// cell first) when the other colour takes it; 4 bits each.
inline uint32_t view_kinds(const PointLine& l) {
    int start = 0;
    const uint32_t code = through_code(l, start);
    const uint32_t empty_kind = MirroredSlotTable[code];
    const uint32_t stone_kind = MirroredSlotTable[code | (uint32_t{1} << (l.bit - start))];
    const int behind_start = behind_first(l);
    const uint32_t behind = WindowSlotTable[window_code(l.own, behind_start, l.bit - behind_start)];
    const int ahead_end = ahead_last(l);
    const uint32_t ahead = MirroredSlotTable[window_code(l.own, l.bit + 1, ahead_end - l.bit)];
    return empty_kind | stone_kind << 4 | behind << 8 | ahead << 12;
}

inline int empty_slot(uint32_t view) { return static_cast<int>(view & 15); }
inline int stone_slot(uint32_t view) { return static_cast<int>((view >> 4) & 15); }
inline int behind_slot(uint32_t view) { return static_cast<int>((view >> 8) & 15); }
inline int ahead_slot(uint32_t view) { return static_cast<int>((view >> 12) & 15); }

// A line's part in the changes of one view: with an own stone the window through
// the point changes kind; with the other colour's stone it splits into two halves.
// The old kinds' part is taken out of view v's changes and the new kinds' put in.
inline void replace_line_change(PointEffect& e, int v, uint32_t old_view, uint32_t new_view) {
    const auto own_stone = [](uint32_t view) { return Unit[stone_slot(view)] - Unit[empty_slot(view)]; };
    const auto other_stone = [](uint32_t view) {
        return Unit[behind_slot(view)] + Unit[ahead_slot(view)] - Unit[empty_slot(view)];
    };
    e.change[v][1] = e.change[v][1] - own_stone(old_view) + own_stone(new_view);
    e.change[v][0] = e.change[v][0] - other_stone(old_view) + other_stone(new_view);
}

// Under exact five (standard, and Black under renju) a window's kind also depends on
// whether an own stone lies just past each of its ends: guards bit 0 before the first
// cell, bit 1 after the last. exact_slots[guards][code], built when a rule first needs it.
uint8_t exact_slots[4][WindowCodeCount];
bool exact_slots_built = false;

void build_exact_slots() {
    for (int guards = 0; guards < 4; ++guards) {
        exact_slots[guards][0] = NoKindSlot;
        for (int code = 1; code < WindowCodeCount; ++code) {
            const int kind = exact_line_window_kind(code, (guards & 1) != 0, (guards & 2) != 0);
            exact_slots[guards][code] = static_cast<uint8_t>(kind >= 0 ? kind : NoKindSlot);
        }
    }
    exact_slots_built = true;
}

// The own stones just before cell `first` and just after cell `last` of a row (a wall
// or the other colour there is no own stone).
inline uint32_t guards_of(uint64_t own, int first, int last) {
    return static_cast<uint32_t>((own >> (first - 1)) & 1) | static_cast<uint32_t>((own >> (last + 1)) & 1) << 1;
}

inline uint32_t exact_slot(uint64_t own, int first, int last) {
    return exact_slots[guards_of(own, first, last)][window_code(own, first, last - first + 1)];
}

// view_kinds under exact five: the same windows, each judged with what lies past its ends.
inline uint32_t exact_view_kinds(const PointLine& l) {
    const int start = through_first(l);
    const int end = through_last(l);
    const uint32_t guards = guards_of(l.own, start, end);
    const uint32_t code = window_code(l.own, start, end - start + 1);
    const uint32_t empty_kind = exact_slots[guards][code];
    const uint32_t stone_kind = exact_slots[guards][code | (uint32_t{1} << (l.bit - start))];
    const uint32_t behind = exact_slot(l.own, behind_first(l), l.bit - 1);
    const uint32_t ahead = exact_slot(l.own, l.bit + 1, ahead_last(l));
    return empty_kind | stone_kind << 4 | behind << 8 | ahead << 12;
}

// The rule the lines are read by: which colours win only with exactly five.
struct LineRule {
    Rule rule = Rule::Freestyle;
    bool exact[2] = {false, false};  // [0] colour +1, [1] colour -1
    bool any_exact = false;
};
LineRule line_rule;

inline uint32_t ruled_view_kinds(const PointLine& l, int side) {
    return line_rule.exact[colour_index(side)] ? exact_view_kinds(l) : view_kinds(l);
}

// The stones of both colours within six cells of the point on line D (13 bits
// each), and the walls there counted as stones of both colours.
template <int D>
inline uint32_t neighbourhood(const LineBits& lines, const LineSpot& at) {
    const int shift = at.bit - 6;
    const uint32_t walls = static_cast<uint32_t>(lines.walls[D][at.line] >> shift) & 0x1fff;
    const uint32_t plus = static_cast<uint32_t>(lines.stones[D][at.line][0] >> shift) & 0x1fff;
    const uint32_t minus = static_cast<uint32_t>(lines.stones[D][at.line][1] >> shift) & 0x1fff;
    return (plus | walls) | (minus | walls) << 13;
}

// The kinds of a line through an empty point follow from the cells within six
// of it alone, walls included, whatever the point or the line; a search meets few
// such neighbourhoods (tens of thousands), so the kinds of those met last are
// kept by neighbourhood, process-wide: a pure function's memo, not search state.
struct NeighbourhoodKinds {
    uint32_t key;  // the neighbourhood (walls as stones of both colours) plus one: 0 is an unused slot
    uint32_t kinds;
};
inline constexpr int KindsMemoBits = 14;
NeighbourhoodKinds kinds_memo[1 << KindsMemoBits];

// Under exact five the kinds also read one cell more either way (what lies past a half's
// far end): 15 cells of each colour, which still fit a key.
template <int D>
inline uint32_t wide_neighbourhood(const LineBits& lines, const LineSpot& at) {
    const int shift = at.bit - 6;  // of the rows moved up one bit, so that cell bit - 7 exists
    const uint32_t walls = static_cast<uint32_t>((lines.walls[D][at.line] << 1) >> shift) & 0x7fff;
    const uint32_t plus = static_cast<uint32_t>((lines.stones[D][at.line][0] << 1) >> shift) & 0x7fff;
    const uint32_t minus = static_cast<uint32_t>((lines.stones[D][at.line][1] << 1) >> shift) & 0x7fff;
    return (plus | walls) | (minus | walls) << 15;
}

// `Ruled`: read by a rule that needs exactly five for some colour.
template <int D, bool Ruled>
inline uint32_t line_kinds(const LineBits& lines, int x, int y) {
    const LineSpot at = line_spot<D>(x, y);
    const uint32_t key = Ruled ? wide_neighbourhood<D>(lines, at) : neighbourhood<D>(lines, at);
    NeighbourhoodKinds& memo = kinds_memo[(key * 2654435761u) >> (32 - KindsMemoBits)];
    if (memo.key == key + 1) return memo.kinds;
    memo.key = key + 1;
    const PointLine plus = read_point_line<D>(lines, x, y, 1), minus = read_point_line<D>(lines, x, y, -1);
    if constexpr (Ruled) {
        memo.kinds = ruled_view_kinds(plus, 1) | ruled_view_kinds(minus, -1) << 16;
    } else {
        memo.kinds = view_kinds(plus) | view_kinds(minus) << 16;
    }
    return memo.kinds;
}

// A line read again only when its stones changed since the entry was filled.
template <int D, bool Ruled>
inline void refresh_line(PointEffect& e, const LineBits& lines, int x, int y) {
    const uint64_t key = lines.key[D][line_spot<D>(x, y).line];
    if (key == e.key[D]) [[likely]]
        return;
    e.key[D] = key;
    const uint32_t old_kinds = e.kinds[D];
    const uint32_t kinds = line_kinds<D, Ruled>(lines, x, y);
    if (kinds == old_kinds) return;  // the change was too far from the point to matter
    replace_line_change(e, 0, old_kinds & 0xffff, kinds & 0xffff);
    replace_line_change(e, 1, old_kinds >> 16, kinds >> 16);
    e.kinds[D] = kinds;
}

template <bool Ruled>
inline const PointEffect& refreshed_point_effect(const Position& pos, int x, int y) {
    PointEffect& e = pos.effects.at[x * BoardStride + y];
    refresh_line<0, Ruled>(e, pos.lines, x, y);
    refresh_line<1, Ruled>(e, pos.lines, x, y);
    refresh_line<2, Ruled>(e, pos.lines, x, y);
    refresh_line<3, Ruled>(e, pos.lines, x, y);
    return e;
}

// Out of line and reached by a tail call, so that the freestyle path keeps its code.
[[gnu::noinline]] const PointEffect& ruled_point_effect(const Position& pos, int x, int y) {
    return refreshed_point_effect<true>(pos, x, y);
}

}  // namespace

void read_lines_by_rule(Rule rule) {
    if (rule == line_rule.rule) return;
    line_rule.rule = rule;
    line_rule.exact[0] = needs_exact_five(rule, 1);
    line_rule.exact[1] = needs_exact_five(rule, -1);
    line_rule.any_exact = line_rule.exact[0] || line_rule.exact[1];
    if (line_rule.any_exact && !exact_slots_built) build_exact_slots();
    std::memset(kinds_memo, 0, sizeof kinds_memo);  // its kinds were read by the other rule
}

void forget_point_effects(PointEffects& effects) {
    // No line's key has every bit set (it has 60 cells), and kinds of slot
    // NoKindSlot everywhere add up to no change but in the spare lane.
    constexpr uint64_t NoKey = ~uint64_t{0};
    constexpr uint32_t NoKinds = NoKindSlot * 0x11111111u;
    for (PointEffect& e : effects.at) {
        for (int d = 0; d < DirectionCount; ++d) {
            e.key[d] = NoKey;
            e.kinds[d] = NoKinds;
        }
        std::memset(e.change, 0, sizeof e.change);
    }
}

const PointEffect& point_effect(const Position& pos, int x, int y) {
    if (line_rule.any_exact) [[unlikely]]
        return ruled_point_effect(pos, x, y);
    return refreshed_point_effect<false>(pos, x, y);
}

ThreatSummary summary_with(const ThreatSummary& summary, const PointEffect& e, int colour, int side) {
    return summary_of_lanes(after_stone(lanes_of(summary), e, colour, side));
}

namespace {

// The window (or the two halves) of `side` through (x, y) as the board holds it.
template <int D>
void count_board_line(ThreatSummary& summary, const Position& pos, int x, int y, int side, int delta) {
    const PointLine l = read_point_line<D>(pos.lines, x, y, side);
    KindLanes t = lanes_of(summary);
    if (line_rule.exact[colour_index(side)]) {
        if (pos.cells[x][y] == -side) {
            tally(t, exact_slot(l.own, behind_first(l), l.bit - 1), delta);
            tally(t, exact_slot(l.own, l.bit + 1, ahead_last(l)), delta);
        } else {
            tally(t, exact_slot(l.own, through_first(l), through_last(l)), delta);
        }
        summary = summary_of_lanes(t);
        return;
    }
    if (pos.cells[x][y] == -side) {
        const int behind_start = behind_first(l);
        tally(t, WindowSlotTable[window_code(l.own, behind_start, l.bit - behind_start)], delta);
        const int ahead_end = ahead_last(l);
        tally(t, MirroredSlotTable[window_code(l.own, l.bit + 1, ahead_end - l.bit)], delta);
    } else {
        tally(t, through_empty_kind(l), delta);  // the rows hold the point's own stone, if any
    }
    summary = summary_of_lanes(t);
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
    const PointEffect& e = point_effect(pos, x, y);
    pos.threats[0] = summary_with(pos.threats[0], e, colour, 1);
    pos.threats[1] = summary_with(pos.threats[1], e, colour, -1);
    pos.cells[x][y] = colour;
    set_line_stone(pos.lines, x, y, colour);
}

ThreatSummary threats_after(const Position& pos, int x, int y, int colour, int side) {
    return summary_with(summary_of(pos, side), point_effect(pos, x, y), colour, side);
}

void add_point_windows(ThreatSummary& summary, const PointEffect& e, int side, int placed) {
    KindLanes t = lanes_of(summary);
    for (int d = 0; d < DirectionCount; ++d) {
        const uint32_t view = side == 1 ? e.kinds[d] & 0xffff : e.kinds[d] >> 16;
        if (placed == side) {
            tally(t, stone_slot(view), 1);
        } else if (placed == -side) {
            tally(t, behind_slot(view), 1);
            tally(t, ahead_slot(view), 1);
        } else {
            tally(t, empty_slot(view), 1);
        }
    }
    summary = summary_of_lanes(t);
}

}  // namespace quintet
