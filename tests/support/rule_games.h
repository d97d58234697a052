#pragma once
// Short games on the 15x15 board whose last stone the rules judge apart: the referees' tests
// (the match runner's, its records and pictures, its openings) play them under each rule.
// Each is in played order, colours alternating from Black; the other side's stones stand
// apart on the edges, where they make nothing.
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::test {

// Black 3,7 4,7 5,7 7,7 8,7, then 6,7 between them: six in a row.
inline const std::vector<match::Point> BlackSix = {{3, 7}, {0, 0}, {4, 7}, {0, 2}, {5, 7}, {0, 4},
                                                   {7, 7}, {0, 6}, {8, 7}, {0, 8}, {6, 7}};
// The same six for White, after Black's stones down the right edge.
inline const std::vector<match::Point> WhiteSix = {{14, 0}, {3, 7}, {14, 2}, {4, 7}, {14, 4},  {5, 7},
                                                   {14, 6}, {7, 7}, {14, 8}, {8, 7}, {14, 10}, {6, 7}};
// Black 7,5 7,6 and 5,7 6,7, then 7,7: two open threes at once.
inline const std::vector<match::Point> BlackDoubleThree = {{7, 5},  {0, 0}, {7, 6},   {0, 14}, {5, 7},
                                                           {14, 0}, {6, 7}, {14, 14}, {7, 7}};

// The first `count` stones as an openings file's line: "dx,dy, dx,dy, ..." from the centre.
inline std::string offsets_from_centre(const std::vector<match::Point>& stones, size_t count) {
    std::string line;
    for (size_t i = 0; i < count && i < stones.size(); ++i)
        line += (i == 0 ? "" : ", ") + std::to_string(stones[i].x - 7) + "," + std::to_string(stones[i].y - 7);
    return line;
}

}  // namespace quintet::test
