#pragma once
// Openings in the offset format match runners exchange: one opening a line, "dx,dy, dx,dy,
// ..." as offsets from the board's centre (size / 2 on each axis), the first player's stone
// first; blank lines and lines starting with '#' are skipped.
#include <string>
#include <string_view>
#include <vector>

#include "match_board.h"

namespace quintet::selfplay {

using Opening = std::vector<match::Point>;

// The openings of `text` as points on a board of `size`. False, with "line N: why", on a
// line that is not pairs of whole numbers, a stone off the board, a point given twice, an
// opening that already holds five in a row or one that leaves no point empty; false too
// when the text holds no opening at all.
bool parse_openings(std::string_view text, int size, std::vector<Opening>& openings, std::string& error);

// The openings built into the runner for the 15 x 15 board (openings-15.txt, embedded at
// build time so that the runner reads no file of its own).
std::string_view builtin_openings_15();

}  // namespace quintet::selfplay
