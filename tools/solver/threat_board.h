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
    CellSet fives;    // five-points: a stone here makes five
    CellSet fours;    // gain >= 1: a stone here makes a four
    CellSet doubles;  // gain >= 2: a stone here makes two five-points at once (an open four, two fours)
    CellSet threes;   // a stone here makes a three-window (it may make threes)
    int five_count = 0;
};

struct ThreatBoard {
    int size = 15;
    std::unique_ptr<Position> pos;
    ColourThreats colour[2];  // [0] Black (+1), [1] White (-1)
};

inline ColourThreats& threats_of(ThreatBoard& b, int colour) { return b.colour[colour == 1 ? 0 : 1]; }
inline const ColourThreats& threats_of(const ThreatBoard& b, int colour) { return b.colour[colour == 1 ? 0 : 1]; }

// An empty board of `size` (6 to 30). The engine's Position reads the board size from its
// settings, so this sets settings.board_size: one board size at a time in a process.
void reset_board(ThreatBoard& b, int size);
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

}  // namespace quintet::solver
