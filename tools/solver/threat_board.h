#pragma once
// The position the solver searches: the engine's Position (its stones, its Zobrist hash and
// its bit rows of every line) with, for each colour, what one more stone of that colour would
// do on every empty point, kept exact move by move. The engine's own threat summaries are
// counts for play, which may drift with the order of the moves; a proof needs facts about
// cells, so these are read again from the line rows, through line_patterns.h.
#include <bit>
#include <cstdint>
#include <memory>

#include "line_patterns.h"
#include "position/line_bits.h"
#include "position/move.h"
#include "position/position.h"
#include "position/rules.h"

namespace quintet::solver {

// A set of board cells, by the engine's cell index x * 30 + y.
struct CellSet {
    static constexpr int Words = (BoardCells + 63) / 64;
    uint64_t word[Words] = {};

    void add(int cell) { word[cell >> 6] |= uint64_t{1} << (cell & 63); }
    void remove(int cell) { word[cell >> 6] &= ~(uint64_t{1} << (cell & 63)); }
    bool has(int cell) const { return (word[cell >> 6] >> (cell & 63)) & 1; }
    bool empty() const {
        for (uint64_t w : word)
            if (w != 0) return false;
        return true;
    }
    int first() const {
        for (int i = 0; i < Words; ++i)
            if (word[i] != 0) return i * 64 + std::countr_zero(word[i]);
        return -1;
    }
    template <typename F>
    void for_each(F f) const {
        for (int i = 0; i < Words; ++i)
            for (uint64_t w = word[i]; w != 0; w &= w - 1) f(i * 64 + std::countr_zero(w));
    }
};

inline int cell_of(int x, int y) { return x * BoardStride + y; }
inline int cell_x(int cell) { return cell / BoardStride; }
inline int cell_y(int cell) { return cell % BoardStride; }

// The bits of a line row that a cell can sit on (LinePad up to the longest line).
inline constexpr int LineBitsUsed = LinePad + BoardStride + 4;

// What one more stone of one colour would do, point by point.
struct ColourThreats {
    // Per direction, line and bit: the NeighbourTable value of that cell on that line (0 for
    // an occupied cell).
    uint16_t info[DirectionCount][LineCount][LineBitsUsed];
    // Per cell, summed over its four lines: in how many it is a five-point; how many
    // five-points a stone there makes (its gain); in how many it makes a three-window.
    uint8_t five_lines[BoardCells];
    uint8_t gain[BoardCells];
    uint8_t three_lines[BoardCells];
    // Where the colour needs exactly five: in how many lines a stone on the cell makes a three
    // shape (MakesThreeShape), which a double three needs on two.
    uint8_t three_shape_lines[BoardCells];
    CellSet fives;    // five-points: a stone here makes five
    CellSet fours;    // gain >= 1: a stone here makes a four
    CellSet doubles;  // gain >= 2: a stone here makes two five-points at once (an open four, two fours)
    CellSet threes;   // a stone here makes a three-window (it may make threes)
    int five_count = 0;
};

// An answer of the rules module about a point of Black's, by the stones it was asked with (the
// Zobrist key of the board's stones and of any stones added for the question) and the point.
struct ForbiddenAnswer {
    uint64_t key = 0;
    uint16_t cell = 0;
    bool known = false;
    bool forbidden = false;
};
inline constexpr int ForbiddenMemoBits = 16;

struct ThreatBoard {
    int size = 15;
    // What wins: under standard, and for Black under renju, exactly five (a "four" whose only
    // completion makes six is none); under renju Black may not play a forbidden point (the
    // rules module says which, renju_points.h).
    Rule rule = Rule::Freestyle;
    bool exact[2] = {false, false};         // [0] Black, [1] White: the colour wins only with exactly five
    const uint16_t* exact_table = nullptr;  // exact_neighbour_table(), where a colour needs it
    std::unique_ptr<Position> pos;
    ColourThreats colour[2];  // [0] Black (+1), [1] White (-1)
    // Under renju, the rules module's answers met so far (a search asks of a position the same
    // points many times over): a pure function's memo, emptied with the board.
    std::unique_ptr<ForbiddenAnswer[]> forbidden_memo;
};

inline ColourThreats& threats_of(ThreatBoard& b, int colour) { return b.colour[colour == 1 ? 0 : 1]; }
inline const ColourThreats& threats_of(const ThreatBoard& b, int colour) { return b.colour[colour == 1 ? 0 : 1]; }

// An empty board of `size` (6 to 30) under `rule`. The engine's Position reads the board size
// from its settings, so this sets settings.board_size: one board size at a time in a process.
void reset_board(ThreatBoard& b, int size, Rule rule = Rule::Freestyle);
// A stone of `colour` on the empty point (x, y); the side to move is then the other colour.
void place(ThreatBoard& b, int x, int y, int colour);
// A stone of the side to move on (x, y).
inline void play(ThreatBoard& b, int x, int y) { place(b, x, y, b.pos->side_to_move); }
// Takes back the last stone; the side to move is then that stone's colour.
void take_back(ThreatBoard& b);
// The side to move passes (used to ask what the other side could do if it were its turn).
inline void pass(ThreatBoard& b) { b.pos->side_to_move = -b.pos->side_to_move; }

inline int side_to_move(const ThreatBoard& b) { return b.pos->side_to_move; }
inline int stone_at(const ThreatBoard& b, int x, int y) { return b.pos->cells[x][y]; }

// The position's key: the Zobrist hash of the stones and the side to move.
uint64_t board_key(const ThreatBoard& b);
// The key after the side to move plays (x, y), without playing it.
uint64_t key_after(const ThreatBoard& b, int x, int y);

// The cells a stone of `colour` on the empty cell would make five-points, on all four lines,
// written to `out` (room for 32); returns how many.
int gained_cells(const ThreatBoard& b, int colour, int cell, int* out);

// Would a stone of `colour` on the empty cell make a point where one more stone makes two
// five-points (a three, broken or open, or a point where two fours would meet)? Exact; the
// colour must have no five-point and no such point already.
bool makes_double_threat(const ThreatBoard& b, int colour, int cell);

// The table value of the cell at `bit` of a line of `colour` (+1, -1) whose own stones are
// `own` and empty cells `empty`, under the board's rule.
inline uint16_t line_value(const ThreatBoard& b, int colour, uint64_t own, uint64_t empty, int bit) {
    if (b.exact[colour == 1 ? 0 : 1]) return b.exact_table[exact_index(own, empty, bit)];
    return NeighbourTable[neighbour_index(own, empty, bit)];
}
// The table value of the empty cell on its line in direction d.
uint16_t info_at(const ColourThreats& t, int d, int cell);
// The cell at `bit` of line `line` in direction d.
int cell_on_line(int d, int line, int bit);
LineSpot spot_of(int d, int x, int y);

}  // namespace quintet::solver
