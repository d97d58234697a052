#include "line_patterns.h"

#include <array>

namespace quintet::solver {
namespace {

std::array<uint16_t, 1 << 16> build_table() {
    std::array<uint16_t, 1 << 16> table{};
    for (uint32_t index = 0; index < (1u << 16); ++index) {
        const uint32_t own8 = index & 0xFF, empty8 = index >> 8;
        if ((own8 & empty8) != 0) continue;  // never read: a cell is one thing
        // Nine cells, the centre (empty) at 4: 1 own, 0 empty, -1 blocked.
        int cell[9];
        for (int j = 0; j < 8; ++j) {
            const int at = j < 4 ? j : j + 1;
            cell[at] = (own8 >> j) & 1 ? 1 : (empty8 >> j) & 1 ? 0 : -1;
        }
        cell[4] = 0;
        uint16_t value = 0;
        // Every five-cell window through the centre.
        for (int start = 0; start <= 4; ++start) {
            int own = 0, empty = 0, blocked = 0, empty_at = -1;
            for (int k = start; k < start + 5; ++k) {
                if (k == 4) continue;
                if (cell[k] == 1) ++own;
                else if (cell[k] == 0) ++empty, empty_at = k;
                else ++blocked;
            }
            if (blocked != 0) continue;
            if (own == 4) value |= FivePoint;
            if (own == 3 && empty == 1) value |= static_cast<uint16_t>(1u << (empty_at < 4 ? empty_at : empty_at - 1));
            if (own == 2 && empty == 2) value |= MakesThreeWindow;
        }
        int gains = 0;
        for (int j = 0; j < 8; ++j) gains += (value >> j) & 1;
        table[index] = static_cast<uint16_t>(value | gains << GainCountShift);
    }
    return table;
}

}  // namespace

const std::array<uint16_t, 1 << 16> NeighbourTable = build_table();

}  // namespace quintet::solver
