#pragma once
#include <cstdint>

#include "position/move.h"

namespace quintet {

// Every line of the board in each of the four directions kept as bit rows, so
// that a window is read with a few shifts instead of a walk. Cell t of a line
// sits at bit t + LinePad; the pad bits and every bit past the board's edge are
// walls, so a walk can never leave the row.
inline constexpr int LinePad = 6;
inline constexpr int LineCount = 2 * BoardStride - 1;
inline constexpr int DirectionCount = 4;

struct LineSpot {
    int line;
    int bit;
};

// Direction index 0: along y (0,+1); 1: along x (+1,0); 2: diagonal (+1,+1); 3: anti-diagonal (+1,-1).
// The cell index grows with the direction's step.
template <int D>
constexpr LineSpot line_spot(int x, int y) {
    if constexpr (D == 0) return {x, y + LinePad};
    if constexpr (D == 1) return {y, x + LinePad};
    if constexpr (D == 2) return {x - y + BoardStride - 1, x + LinePad};
    return {x + y, x + LinePad};
}

struct LineBits {
    uint64_t stones[DirectionCount][LineCount][2];  // [..][0] colour +1, [..][1] colour -1
    uint64_t walls[DirectionCount][LineCount];
    // A line's stones in one word, cell t of colour +1 at bit t and of -1 at bit 30 + t:
    // equal words, equal lines, so a reading of a line can be checked with one compare.
    uint64_t key[DirectionCount][LineCount];
};

inline constexpr int LineKeyColourShift = BoardStride;

// Empty lines with the walls of an n x n board.
void reset_line_bits(LineBits& bits, int n);

inline int colour_index(int colour) { return colour == 1 ? 0 : 1; }

inline uint64_t line_key_bit(const LineSpot& s, int c) {
    return uint64_t{1} << (s.bit - LinePad + (c == 0 ? 0 : LineKeyColourShift));
}

// A stone sets (or, taken away, clears) its bit in the four rows and keys through it.
template <int D>
inline void put_line_stone(LineBits& bits, int x, int y, int c, bool on) {
    const LineSpot s = line_spot<D>(x, y);
    const uint64_t row_bit = uint64_t{1} << s.bit;
    const uint64_t key_bit = line_key_bit(s, c);
    bits.stones[D][s.line][c] = on ? bits.stones[D][s.line][c] | row_bit : bits.stones[D][s.line][c] & ~row_bit;
    bits.key[D][s.line] = on ? bits.key[D][s.line] | key_bit : bits.key[D][s.line] & ~key_bit;
}

inline void put_line_stones(LineBits& bits, int x, int y, int colour, bool on) {
    const int c = colour_index(colour);
    put_line_stone<0>(bits, x, y, c, on);
    put_line_stone<1>(bits, x, y, c, on);
    put_line_stone<2>(bits, x, y, c, on);
    put_line_stone<3>(bits, x, y, c, on);
}

inline void set_line_stone(LineBits& bits, int x, int y, int colour) { put_line_stones(bits, x, y, colour, true); }
inline void clear_line_stone(LineBits& bits, int x, int y, int colour) { put_line_stones(bits, x, y, colour, false); }

}  // namespace quintet
