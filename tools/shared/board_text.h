#pragma once
// A position drawn as text for a terminal: x across with the column numbers on top, y down
// with the row numbers on the left, X for the first player's stones, O for the second's, '.'
// for an empty point and the last stone in brackets. Three characters a point, so a 30 x 30
// board takes at most 93 columns.
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::match {

// A heading line ("board 15x15, 3 stones, last 8,7 by X, O to move"), then one line a row,
// each ending in '\n' and none in a space.
std::string board_text(const MatchBoard& board);

// The same with the given empty points drawn as '+' (the points forbidden to X under renju),
// and the heading saying so when there are any.
std::string board_text(const MatchBoard& board, const std::vector<Point>& forbidden);

}  // namespace quintet::match
