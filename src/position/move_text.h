#pragma once
#include <string>
#include <vector>

#include "position/move.h"

namespace quintet {

// Reads "x,y x,y ..." (any single separator character) into points on the
// current board; false, with the offending word, on a malformed or off-board one.
// For the tools and tests: the protocol reads its own input.
bool parse_point_list(const std::string& text, std::vector<Move>& points, std::string& bad_word);

}  // namespace quintet
