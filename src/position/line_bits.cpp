#include "position/line_bits.h"

namespace quintet {

namespace {

// First and last cell index of a line that lie on an n x n board (first > last when none do).
void line_range(int direction, int line, int n, int& first, int& last) {
    switch (direction) {
        case 0:
        case 1:
            first = 0;
            last = line < n ? n - 1 : -1;
            return;
        case 2: {
            const int d = line - (BoardStride - 1);  // x - y
            first = d > 0 ? d : 0;
            last = n - 1 + d < n - 1 ? n - 1 + d : n - 1;
            return;
        }
        default: {
            first = line - n + 1 > 0 ? line - n + 1 : 0;
            last = line < n - 1 ? line : n - 1;
            return;
        }
    }
}

}  // namespace

void reset_line_bits(LineBits& bits, int n) {
    for (int d = 0; d < DirectionCount; ++d) {
        for (int line = 0; line < LineCount; ++line) {
            bits.stones[d][line][0] = 0;
            bits.stones[d][line][1] = 0;
            bits.key[d][line] = 0;
            int first = 0, last = -1;
            line_range(d, line, n, first, last);
            uint64_t on_board = 0;
            for (int t = first; t <= last; ++t) on_board |= uint64_t{1} << (t + LinePad);
            bits.walls[d][line] = ~on_board;
        }
    }
}

}  // namespace quintet
