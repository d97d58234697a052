#pragma once
#include <array>
#include <cstdint>

#include "position/move.h"

namespace quintet {

// 900 keys for stones of colour +1, then 900 for colour -1.
using ZobristKeys = std::array<uint64_t, 2 * BoardCells>;

constexpr ZobristKeys make_zobrist_keys() {
    ZobristKeys keys{};
    uint64_t state = 0x5157494e54455431ULL;  // fixed seed: the keys never change
    for (auto& key : keys) {
        // splitmix64: a bijection of its counter, so the keys are distinct.
        state += 0x9e3779b97f4a7c15ULL;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        key = z ^ (z >> 31);
    }
    return keys;
}

inline constexpr ZobristKeys ZobristTable = make_zobrist_keys();

// Key of a stone of colour (+1 or -1) at (x, y) on a board of side n: index x*n + y.
inline uint64_t zobrist_key(int colour, int x, int y, int n) {
    return ZobristTable[(colour == -1 ? BoardCells : 0) + x * n + y];
}

}  // namespace quintet
