#include "renju_points.h"

#include "position/zobrist.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quintet::solver {
namespace {

// Asks the rules module about Black on `cell` with the stones on the board (the engine's cells
// are the grid it reads); `key` is the Zobrist key of those stones, by which the answer is kept.
bool judged_forbidden(ThreatBoard& b, int cell, uint64_t key) {
    ForbiddenAnswer& memo =
        b.forbidden_memo[((key ^ static_cast<uint64_t>(cell) * 0x9E3779B97F4A7C15ULL) * 0xD6E8FEB86659FD93ULL) >>
                         (64 - ForbiddenMemoBits)];
    if (memo.known && memo.key == key && memo.cell == cell) return memo.forbidden;
    const StoneGrid grid = engine_grid(&b.pos->cells[0][0], BoardStride, b.size);
    const bool forbidden = forbidden_kind(grid, Rule::Renju, cell_x(cell), cell_y(cell)) != Forbidden::None;
    memo = ForbiddenAnswer{key, static_cast<uint16_t>(cell), true, forbidden};
    return forbidden;
}

uint64_t stone_key(const ThreatBoard& b, int cell, int colour) {
    return cell >= 0 ? zobrist_key(colour, cell_x(cell), cell_y(cell), b.size) : 0;
}

}  // namespace

bool black_may_be_forbidden(const ThreatBoard& b, int cell) {
    const ColourThreats& t = b.colour[0];
    if (t.fives.has(cell)) return false;  // exactly five wins, whatever else it makes
    if (t.gain[cell] >= 2 || t.three_shape_lines[cell] >= 2) return true;
    for (int d = 0; d < DirectionCount; ++d)
        if (info_at(t, d, cell) & MakesOverline) return true;
    return false;
}

bool black_forbidden(ThreatBoard& b, int cell) {
    return b.rule == Rule::Renju && black_may_be_forbidden(b, cell) && judged_forbidden(b, cell, b.pos->hash);
}

namespace {

// Asks with a stone of each colour more (-1: none) written into the grid the rules module
// reads, for this question only: they come out again, and the board's lines and tables never
// see them.
bool judged_forbidden_with(ThreatBoard& b, int cell, int black, int white, int white2) {
    int32_t* const cells = &b.pos->cells[0][0];
    for (const auto& [at, colour] : {std::pair{black, 1}, std::pair{white, -1}, std::pair{white2, -1}})
        if (at >= 0) cells[at] = colour;
    const uint64_t key = b.pos->hash ^ stone_key(b, black, 1) ^ stone_key(b, white, -1) ^ stone_key(b, white2, -1);
    const bool forbidden = judged_forbidden(b, cell, key);
    for (const int at : {black, white, white2})
        if (at >= 0) cells[at] = 0;
    return forbidden;
}

}  // namespace

bool black_forbidden_with_white(ThreatBoard& b, int cell, int white, int white2) {
    if (b.rule != Rule::Renju || !black_may_be_forbidden(b, cell)) return false;
    return judged_forbidden_with(b, cell, -1, white, white2);
}

bool black_forbidden_with(ThreatBoard& b, int cell, int black, int white) {
    return b.rule == Rule::Renju && judged_forbidden_with(b, cell, black, white, -1);
}

int winning_four_points(ThreatBoard& b, int (*four)[2], int room) {
    if (b.rule != Rule::Renju) return 0;
    const ColourThreats& white = b.colour[1];
    int n = 0;
    white.fours.for_each([&](int q) {
        if (n >= room || white.gain[q] != 1) return;
        int five[32];
        if (gained_cells(b, -1, q, five) == 1 && black_forbidden_with_white(b, five[0], q)) {
            four[n][0] = q;
            four[n][1] = five[0];
            ++n;
        }
    });
    return n;
}

int winning_four_point(ThreatBoard& b) {
    int four[1][2];
    return winning_four_points(b, four, 1) > 0 ? four[0][0] : -1;
}

bool makes_winning_four(ThreatBoard& b, int cell) {
    if (b.rule != Rule::Renju) return false;
    const ColourThreats& t = b.colour[1];
    const LineBits& rows = b.pos->lines;
    for (int d = 0; d < DirectionCount; ++d) {
        const LineSpot s = spot_of(d, cell_x(cell), cell_y(cell));
        if (!(t.info[d][s.line][s.bit] & MakesThreeWindow)) continue;
        // The line with the stone placed: a new four-point lies within four of it, and its new
        // five-point is on this line too.
        const uint64_t walls = rows.walls[d][s.line];
        const uint64_t own = rows.stones[d][s.line][1] | (uint64_t{1} << s.bit);
        const uint64_t empty =
            ~(rows.stones[d][s.line][0] | rows.stones[d][s.line][1] | walls) & ~(uint64_t{1} << s.bit);
        for (int bit = s.bit - 4; bit <= s.bit + 4; ++bit) {
            if (bit == s.bit || !((empty >> bit) & 1)) continue;
            const unsigned before = t.info[d][s.line][bit] & GainMask;
            const unsigned added = line_value(b, -1, own, empty, bit) & GainMask & ~before;
            for (int j = 0; j < 8; ++j) {
                if (!((added >> j) & 1)) continue;
                const int q = cell_on_line(d, s.line, bit);
                const int five = cell_on_line(d, s.line, bit + gain_offset(j));
                if (five != cell && black_forbidden_with_white(b, five, cell, q)) return true;
            }
        }
    }
    return false;
}

int playable_cell_near(ThreatBoard& b, int cell) {
    const bool black_to_move = side_to_move(b) == 1;
    int best = -1, best_distance = 0;
    for (int x = 0; x < b.size; ++x)
        for (int y = 0; y < b.size; ++y) {
            const int distance = std::max(std::abs(x - cell_x(cell)), std::abs(y - cell_y(cell)));
            if (stone_at(b, x, y) != 0 || (best >= 0 && distance >= best_distance)) continue;
            if (black_to_move && black_forbidden(b, cell_of(x, y))) continue;
            best = cell_of(x, y);
            best_distance = distance;
        }
    return best;
}

}  // namespace quintet::solver
