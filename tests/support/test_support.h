#pragma once
// Fixtures shared by the unit tests.
#include <string>

#include "position/position.h"

namespace quintet::test {

// Settings at their defaults (board 15), every search table, counter and flag
// as a freshly started engine has them.
void fresh_engine_state(int board_size = 15);

// Clears `pos` and plays "x,y x,y ..." in order, colours alternating from +1.
// Fails the current test on a malformed, off-board or occupied point.
void play(Position& pos, const std::string& moves);

// Writes stones straight into the cells of a cleared position (hash, proximity and
// summaries untouched), for tests that read single line windows.
void put_stones(Position& pos, const std::string& plus_stones, const std::string& minus_stones);

// Every field of two positions equal (the used square of the grids, stacks included).
bool same_position(const Position& a, const Position& b);

}  // namespace quintet::test
