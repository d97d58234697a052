#pragma once
// What one stone does along one line, read from the cells centred on an empty point: the four
// cells on each side, each the colour's own stone, empty, or blocked (the other colour or the
// board's edge). Under freestyle (five or more in a row wins) every fact the solver needs about
// a line lies within those nine cells, so one table lookup answers it. Where the colour wins
// only with exactly five (standard; Black under renju) a five is told from a six by the cell
// past it, up to five cells away: that table also reads whether the cell five away on each side
// is the colour's own.
#include <array>
#include <cstdint>

namespace quintet::solver {

// Bits 0-7: the neighbours that a stone on the centre makes five-points (cells where one more
// stone of the colour makes five): bit j is offset j - 4 for j < 4 and j - 3 for j >= 4. Only
// neighbours whose five would hold the centre count, so when the colour has no five-point yet
// these are exactly the five-points the stone creates.
inline constexpr uint16_t GainMask = 0xFF;
// The centre itself is a five-point: a stone there makes five or more (exactly five where the
// colour needs it).
inline constexpr uint16_t FivePoint = 1 << 8;
// A stone on the centre makes a five-cell window with three own stones and two empty cells:
// afterwards those two cells may be fours for the colour. Every three (open, broken or closed)
// is such a window, under every rule.
inline constexpr uint16_t MakesThreeWindow = 1 << 9;
// Exact-five table only: a stone on the centre makes a line of six or more (an overline).
inline constexpr uint16_t MakesOverline = 1 << 14;
// Exact-five table only: a stone on the centre leaves an empty cell within three of it that
// would make four in a row through it with both ends empty, which every three of the renju
// rule needs (the rule asks more: that each end makes exactly five, and that the cell is one
// Black may play; so this is a wider set, read only to tell points that cannot be forbidden).
inline constexpr uint16_t MakesThreeShape = 1 << 15;

// Bits 10-13: how many neighbours bits 0-7 name (no popcount instruction is assumed).
inline constexpr int GainCountShift = 10;
inline int gain_count(uint16_t value) { return (value >> GainCountShift) & 15; }

// Indexed by the eight neighbours' own bits (low byte, nearest the centre's left in bit 3) and
// empty bits (high byte); a neighbour in neither is blocked.
extern const std::array<uint16_t, 1 << 16> NeighbourTable;

// The same facts for a colour that wins only with exactly five. The eight neighbours are read
// as a number in base three (own 1, empty 2, blocked 0: 6561 shapes, so that the table is
// small enough to stay in the cache), and two bits more: whether the cells five away to the
// left and to the right are own. Made on first use (a program that solves freestyle only never
// makes it).
const uint16_t* exact_neighbour_table();
inline constexpr int ExactShapes = 6561 * 4;

// The base-three value of eight one-bit digits.
inline constexpr std::array<uint16_t, 256> Base3 = [] {
    std::array<uint16_t, 256> t{};
    for (int m = 0; m < 256; ++m) {
        int v = 0, p = 1;
        for (int j = 0; j < 8; ++j, p *= 3) v += ((m >> j) & 1) * p;
        t[m] = static_cast<uint16_t>(v);
    }
    return t;
}();

// The offset along the line of gain bit j.
inline int gain_offset(int j) { return j < 4 ? j - 4 : j - 3; }

// The table index for the cell at `bit` of a line whose own stones are `own` and empty cells
// `empty` (bit rows as the engine keeps them: the board's cells between walls).
inline uint32_t neighbour_index(uint64_t own, uint64_t empty, int bit) {
    const uint32_t o = static_cast<uint32_t>(own >> (bit - 4)) & 0x1FF;
    const uint32_t e = static_cast<uint32_t>(empty >> (bit - 4)) & 0x1FF;
    return ((o & 0xF) | ((o >> 5) << 4)) | (((e & 0xF) | ((e >> 5) << 4)) << 8);
}
inline uint32_t exact_index(uint64_t own, uint64_t empty, int bit) {
    const uint32_t n = neighbour_index(own, empty, bit);
    return (Base3[n & 0xFF] + 2u * Base3[n >> 8]) * 4u + static_cast<uint32_t>((own >> (bit - 5)) & 1) * 2u +
           static_cast<uint32_t>((own >> (bit + 5)) & 1);
}

}  // namespace quintet::solver
