#include "line_patterns.h"

#include <array>
#include <memory>

namespace quintet::solver {
namespace {

constexpr int Own = 1, Empty = 0, Blocked = -1;

// The window flags of the nine cells centred on an empty point (cell[4]): its three-windows,
// and under freestyle its fives and gains, every five-cell window through the centre read.
uint16_t freestyle_value(const int (&cell)[9]) {
    uint16_t value = 0;
    for (int start = 0; start <= 4; ++start) {
        int own = 0, empty = 0, blocked = 0, empty_at = -1;
        for (int k = start; k < start + 5; ++k) {
            if (k == 4) continue;
            if (cell[k] == Own) ++own;
            else if (cell[k] == Empty) ++empty, empty_at = k;
            else ++blocked;
        }
        if (blocked != 0) continue;
        if (own == 4) value |= FivePoint;
        if (own == 3 && empty == 1) value |= static_cast<uint16_t>(1u << (empty_at < 4 ? empty_at : empty_at - 1));
        if (own == 2 && empty == 2) value |= MakesThreeWindow;
    }
    return value;
}

uint16_t with_gain_count(uint16_t value) {
    int gains = 0;
    for (int j = 0; j < 8; ++j) gains += (value >> j) & 1;
    return static_cast<uint16_t>(value | gains << GainCountShift);
}

// The nine cells of a table index (the centre empty); false for an index no line gives.
bool nine_cells(uint32_t index, int (&cell)[9]) {
    const uint32_t own8 = index & 0xFF, empty8 = (index >> 8) & 0xFF;
    if ((own8 & empty8) != 0) return false;  // never read: a cell is one thing
    for (int j = 0; j < 8; ++j) {
        const int at = j < 4 ? j : j + 1;
        cell[at] = (own8 >> j) & 1 ? Own : (empty8 >> j) & 1 ? Empty : Blocked;
    }
    cell[4] = Empty;
    return true;
}

std::array<uint16_t, 1 << 16> build_table() {
    std::array<uint16_t, 1 << 16> table{};
    for (uint32_t index = 0; index < (1u << 16); ++index) {
        int cell[9];
        if (nine_cells(index, cell)) table[index] = with_gain_count(freestyle_value(cell));
    }
    return table;
}

// Own stones in a row through cell i of eleven (cell i being own).
struct Run {
    int lo, hi;
};
Run run_through(const int (&line)[11], int i) {
    Run r{i, i};
    while (r.lo > 0 && line[r.lo - 1] == Own) --r.lo;
    while (r.hi < 10 && line[r.hi + 1] == Own) ++r.hi;
    return r;
}

// Under exact five: the eleven cells centred on the point (line[5]), those five away known only
// as own or not. A five-point makes a row of exactly five; a neighbour gains when a stone there
// then makes exactly five in a row that holds the centre. Three-windows are as under freestyle:
// every exact three is one, and the solver reads them only as candidates.
uint16_t exact_value(const int (&cell)[9], bool own_left, bool own_right) {
    int line[11];
    line[0] = own_left ? Own : Blocked;
    line[10] = own_right ? Own : Blocked;
    for (int k = 0; k < 9; ++k) line[k + 1] = cell[k];
    line[5] = Own;
    uint16_t value = freestyle_value(cell) & MakesThreeWindow;
    const Run centre = run_through(line, 5);
    const int length = centre.hi - centre.lo + 1;
    if (length == 5) value |= FivePoint;
    if (length >= 6) value |= MakesOverline;
    for (int k = 1; k <= 9; ++k) {
        if (k == 5 || line[k] != Empty) continue;
        line[k] = Own;
        const Run r = run_through(line, k);
        line[k] = Empty;
        if (r.hi - r.lo + 1 == 5 && r.lo <= 5 && 5 <= r.hi) {
            const int offset = k - 5;
            value |= static_cast<uint16_t>(1u << (offset < 0 ? offset + 4 : offset + 3));
        }
        // A four in a row through the centre and k, the cells on both sides empty: it lies
        // within three of the centre, so its ends are among the nine cells read.
        if (r.hi - r.lo + 1 == 4 && r.lo <= 5 && 5 <= r.hi && line[r.lo - 1] == Empty && line[r.hi + 1] == Empty)
            value |= MakesThreeShape;
    }
    return with_gain_count(value);
}

}  // namespace

const std::array<uint16_t, 1 << 16> NeighbourTable = build_table();

const uint16_t* exact_neighbour_table() {
    static const std::unique_ptr<uint16_t[]> table = [] {
        auto t = std::make_unique<uint16_t[]>(ExactShapes);
        for (int shape = 0; shape < ExactShapes / 4; ++shape) {
            // The neighbours' digits in base three, nearest the centre's left first as in the
            // bit rows' index: 1 own, 2 empty, 0 blocked.
            int cell[9];
            for (int j = 0, rest = shape; j < 8; ++j, rest /= 3) {
                const int digit = rest % 3;
                cell[j < 4 ? j : j + 1] = digit == 1 ? Own : digit == 2 ? Empty : Blocked;
            }
            cell[4] = Empty;
            for (int beyond = 0; beyond < 4; ++beyond)
                t[shape * 4 + beyond] = exact_value(cell, (beyond >> 1) & 1, beyond & 1);
        }
        return t;
    }();
    return table.get();
}

}  // namespace quintet::solver
