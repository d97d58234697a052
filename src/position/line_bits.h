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
};

// Empty lines with the walls of an n x n board.
void reset_line_bits(LineBits& bits, int n);

inline int colour_index(int colour) { return colour == 1 ? 0 : 1; }

inline void set_line_stone(LineBits& bits, int x, int y, int colour) {
    const int c = colour_index(colour);
    const LineSpot s0 = line_spot<0>(x, y), s1 = line_spot<1>(x, y), s2 = line_spot<2>(x, y), s3 = line_spot<3>(x, y);
    bits.stones[0][s0.line][c] |= uint64_t{1} << s0.bit;
    bits.stones[1][s1.line][c] |= uint64_t{1} << s1.bit;
    bits.stones[2][s2.line][c] |= uint64_t{1} << s2.bit;
    bits.stones[3][s3.line][c] |= uint64_t{1} << s3.bit;
}

inline void clear_line_stone(LineBits& bits, int x, int y, int colour) {
    const int c = colour_index(colour);
    const LineSpot s0 = line_spot<0>(x, y), s1 = line_spot<1>(x, y), s2 = line_spot<2>(x, y), s3 = line_spot<3>(x, y);
    bits.stones[0][s0.line][c] &= ~(uint64_t{1} << s0.bit);
    bits.stones[1][s1.line][c] &= ~(uint64_t{1} << s1.bit);
    bits.stones[2][s2.line][c] &= ~(uint64_t{1} << s2.bit);
    bits.stones[3][s3.line][c] &= ~(uint64_t{1} << s3.bit);
}

}  // namespace quintet
