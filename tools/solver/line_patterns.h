#pragma once
// What one stone does along one line, read from the nine cells centred on an empty point:
// the four cells on each side, each the colour's own stone, empty, or blocked (the other
// colour or the board's edge). Under freestyle (five or more in a row wins) every fact the
// solver needs about a line lies within those nine cells, so one table lookup answers it.
#include <array>
#include <cstdint>

namespace quintet::solver {

// Bits 0-7: the neighbours that a stone on the centre makes five-points (cells where one more
// stone of the colour makes five): bit j is offset j - 4 for j < 4 and j - 3 for j >= 4. Only
// neighbours that share a five-cell window with the centre and three own stones count, so when
// the colour has no five-point yet these are exactly the five-points the stone creates.
inline constexpr uint16_t GainMask = 0xFF;
// The centre itself is a five-point: a stone there makes five or more.
inline constexpr uint16_t FivePoint = 1 << 8;
// A stone on the centre makes a five-cell window with three own stones and two empty cells:
// afterwards those two cells are fours for the colour. Every three (open, broken or closed)
// is such a window.
inline constexpr uint16_t MakesThreeWindow = 1 << 9;

// Bits 10-13: how many neighbours bits 0-7 name (no popcount instruction is assumed).
inline constexpr int GainCountShift = 10;
inline int gain_count(uint16_t value) { return (value >> GainCountShift) & 15; }

// Indexed by the eight neighbours' own bits (low byte, nearest the centre's left in bit 3) and
// empty bits (high byte); a neighbour in neither is blocked.
extern const std::array<uint16_t, 1 << 16> NeighbourTable;

// The offset along the line of gain bit j.
inline int gain_offset(int j) { return j < 4 ? j - 4 : j - 3; }

// The table index for the cell at `bit` of a line whose own stones are `own` and empty cells
// `empty` (bit rows as the engine keeps them: the board's cells between walls).
inline uint32_t neighbour_index(uint64_t own, uint64_t empty, int bit) {
    const uint32_t o = static_cast<uint32_t>(own >> (bit - 4)) & 0x1FF;
    const uint32_t e = static_cast<uint32_t>(empty >> (bit - 4)) & 0x1FF;
    return ((o & 0xF) | ((o >> 5) << 4)) | (((e & 0xF) | ((e >> 5) << 4)) << 8);
}

}  // namespace quintet::solver
