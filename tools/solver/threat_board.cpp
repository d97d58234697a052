#include "threat_board.h"

#include <algorithm>

#include "position/zobrist.h"
#include "protocol/settings.h"

namespace quintet::solver {
namespace {

// Not among the engine's keys: the same stones with the other side to move are another node.
constexpr uint64_t WhiteToMoveKey = 0x9b1c3f5e7d2a4068ULL;

// The cell at `bit` of line `line` in direction D (the inverse of the engine's line_spot).
template <int D>
inline int cell_at(int line, int bit) {
    const int t = bit - LinePad;
    if constexpr (D == 0) return cell_of(line, t);
    if constexpr (D == 1) return cell_of(t, line);
    if constexpr (D == 2) return cell_of(t, t - line + BoardStride - 1);
    return cell_of(t, line - t);
}

void set_info(ColourThreats& t, int d, int line, int bit, int cell, uint16_t value) {
    uint16_t& slot = t.info[d][line][bit];
    if (slot == value) return;
    const uint16_t old = slot;
    slot = value;
    if ((old ^ value) & FivePoint) {
        const int before = t.five_lines[cell];
        t.five_lines[cell] = static_cast<uint8_t>(before + ((value & FivePoint) ? 1 : -1));
        if (before == 0) {
            t.fives.add(cell);
            ++t.five_count;
        } else if (t.five_lines[cell] == 0) {
            t.fives.remove(cell);
            --t.five_count;
        }
    }
    const int g_old = gain_count(old);
    const int g_new = gain_count(value);
    if (g_old != g_new) {
        const int before = t.gain[cell];
        const int after = before + g_new - g_old;
        t.gain[cell] = static_cast<uint8_t>(after);
        if ((before >= 1) != (after >= 1)) after >= 1 ? t.fours.add(cell) : t.fours.remove(cell);
        if ((before >= 2) != (after >= 2)) after >= 2 ? t.doubles.add(cell) : t.doubles.remove(cell);
    }
    if ((old ^ value) & MakesThreeShape)
        t.three_shape_lines[cell] =
            static_cast<uint8_t>(t.three_shape_lines[cell] + ((value & MakesThreeShape) ? 1 : -1));
    if ((old ^ value) & MakesThreeWindow) {
        const int before = t.three_lines[cell];
        t.three_lines[cell] = static_cast<uint8_t>(before + ((value & MakesThreeWindow) ? 1 : -1));
        if (before == 0) t.threes.add(cell);
        else if (t.three_lines[cell] == 0) t.threes.remove(cell);
    }
}

// Reads again the cells around (x, y) on its line in direction D, for both colours: a stone
// there changes what a stone does on no other cell of that line. Under freestyle that is four
// cells either way; where a colour needs exactly five (`Exact`), five (a stone five away may
// turn a five into a six).
template <int D, bool Exact>
void refresh_line(ThreatBoard& b, int x, int y) {
    const LineSpot s = line_spot<D>(x, y);
    const LineBits& rows = b.pos->lines;
    const uint64_t walls = rows.walls[D][s.line];
    const uint64_t black = rows.stones[D][s.line][0], white = rows.stones[D][s.line][1];
    const uint64_t empty = ~(black | white | walls);
    constexpr int Reach = Exact ? 5 : 4;
    for (int bit = s.bit - Reach; bit <= s.bit + Reach; ++bit) {
        if ((walls >> bit) & 1) continue;
        const int cell = cell_at<D>(s.line, bit);
        const bool free = (empty >> bit) & 1;
        if constexpr (!Exact) {
            set_info(b.colour[0], D, s.line, bit, cell, free ? NeighbourTable[neighbour_index(black, empty, bit)] : 0);
            set_info(b.colour[1], D, s.line, bit, cell, free ? NeighbourTable[neighbour_index(white, empty, bit)] : 0);
        } else {
            const bool far = bit == s.bit - 5 || bit == s.bit + 5;
            if (!far || b.exact[0])
                set_info(b.colour[0], D, s.line, bit, cell, free ? line_value(b, 1, black, empty, bit) : 0);
            if (!far || b.exact[1])
                set_info(b.colour[1], D, s.line, bit, cell, free ? line_value(b, -1, white, empty, bit) : 0);
        }
    }
}

template <bool Exact>
void refresh_lines(ThreatBoard& b, int x, int y) {
    refresh_line<0, Exact>(b, x, y);
    refresh_line<1, Exact>(b, x, y);
    refresh_line<2, Exact>(b, x, y);
    refresh_line<3, Exact>(b, x, y);
}

void refresh_around(ThreatBoard& b, int x, int y) {
    if (b.exact[0] || b.exact[1]) {
        refresh_lines<true>(b, x, y);
    } else {
        refresh_lines<false>(b, x, y);
    }
}

}  // namespace

void reset_board(ThreatBoard& b, int size, Rule rule) {
    settings.board_size = size;
    b.size = size;
    b.rule = rule;
    b.exact[0] = needs_exact_five(rule, 1);
    b.exact[1] = needs_exact_five(rule, -1);
    if (b.exact[0] || b.exact[1]) b.exact_table = exact_neighbour_table();
    if (rule == Rule::Renju) {
        if (!b.forbidden_memo) b.forbidden_memo = std::make_unique<ForbiddenAnswer[]>(size_t{1} << ForbiddenMemoBits);
        std::fill(b.forbidden_memo.get(), b.forbidden_memo.get() + (size_t{1} << ForbiddenMemoBits), ForbiddenAnswer{});
    }
    if (!b.pos) b.pos = std::make_unique<Position>();
    clear(*b.pos);
    for (ColourThreats& t : b.colour) t = ColourThreats{};
    // Every empty cell is read once; on an empty board nothing gains anything, but the
    // tables are filled the same way as after a move, so nothing relies on that.
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) refresh_around(b, x, y);
}

void place(ThreatBoard& b, int x, int y, int colour) {
    b.pos->side_to_move = colour;
    make_move(*b.pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
    refresh_around(b, x, y);
}

void take_back(ThreatBoard& b) {
    const Move m = b.pos->move_stack.back();
    undo_move(*b.pos);
    refresh_around(b, m.x, m.y);
}

uint64_t board_key(const ThreatBoard& b) { return b.pos->hash ^ (b.pos->side_to_move == -1 ? WhiteToMoveKey : 0); }

uint64_t key_after(const ThreatBoard& b, int x, int y) {
    return board_key(b) ^ zobrist_key(b.pos->side_to_move, x, y, b.size) ^ WhiteToMoveKey;
}

int cell_on_line(int d, int line, int bit) {
    switch (d) {
        case 0: return cell_at<0>(line, bit);
        case 1: return cell_at<1>(line, bit);
        case 2: return cell_at<2>(line, bit);
        default: return cell_at<3>(line, bit);
    }
}

LineSpot spot_of(int d, int x, int y) {
    switch (d) {
        case 0: return line_spot<0>(x, y);
        case 1: return line_spot<1>(x, y);
        case 2: return line_spot<2>(x, y);
        default: return line_spot<3>(x, y);
    }
}

uint16_t info_at(const ColourThreats& t, int d, int cell) {
    const LineSpot s = spot_of(d, cell_x(cell), cell_y(cell));
    return t.info[d][s.line][s.bit];
}

int gained_cells(const ThreatBoard& b, int colour, int cell, int* out) {
    const ColourThreats& t = threats_of(b, colour);
    int n = 0;
    for (int d = 0; d < DirectionCount; ++d) {
        const LineSpot s = spot_of(d, cell_x(cell), cell_y(cell));
        const unsigned mask = t.info[d][s.line][s.bit] & GainMask;
        for (int j = 0; j < 8; ++j)
            if ((mask >> j) & 1) out[n++] = cell_on_line(d, s.line, s.bit + gain_offset(j));
    }
    return n;
}

bool makes_double_threat(const ThreatBoard& b, int colour, int cell) {
    const ColourThreats& t = threats_of(b, colour);
    const LineBits& rows = b.pos->lines;
    const int c = colour == 1 ? 0 : 1;
    for (int d = 0; d < DirectionCount; ++d) {
        const LineSpot s = spot_of(d, cell_x(cell), cell_y(cell));
        if (!(t.info[d][s.line][s.bit] & MakesThreeWindow)) continue;
        // The line with the stone placed; only the cells within four of it can gain (under exact
        // five a cell five away may lose a five-point to a six, which makes no double point).
        const uint64_t walls = rows.walls[d][s.line];
        const uint64_t own = rows.stones[d][s.line][c] | (uint64_t{1} << s.bit);
        const uint64_t empty =
            ~(rows.stones[d][s.line][0] | rows.stones[d][s.line][1] | walls) & ~(uint64_t{1} << s.bit);
        for (int bit = s.bit - 4; bit <= s.bit + 4; ++bit) {
            if (bit == s.bit || !((empty >> bit) & 1)) continue;
            const int q = cell_on_line(d, s.line, bit);
            const int before = gain_count(t.info[d][s.line][bit]);
            const int after = gain_count(line_value(b, colour, own, empty, bit));
            if (t.gain[q] - before + after >= 2) return true;
        }
    }
    return false;
}

}  // namespace quintet::solver
