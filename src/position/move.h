#pragma once
#include <cstdint>

namespace quintet {

// A point: x is the protocol's first number and the row of the board grids.
struct Move {
    int8_t x = 0;
    int8_t y = 0;
    friend bool operator==(Move a, Move b) { return a.x == b.x && a.y == b.y; }
};

// Boards are stored 30 x 30 whatever their size; point (x, y) is at x*30 + y.
inline constexpr int BoardStride = 30;
inline constexpr int BoardCells = BoardStride * BoardStride;

}  // namespace quintet
