#pragma once
// Fixtures shared by the unit tests.
#include <optional>
#include <string>

#include "position/position.h"
#include "search/scored_move.h"

namespace quintet::test {

// Settings at their defaults (board 15), every search table, counter and flag
// as a freshly started engine has them.
void fresh_engine_state(int board_size = 15);

// Clears `pos` and plays "x,y x,y ..." in order, colours alternating from +1.
// Fails the current test on a malformed, off-board or occupied point.
void play(Position& pos, const std::string& moves);

// Writes stones straight into the cells and line rows of a cleared position (hash,
// proximity and summaries untouched), for tests that read single line windows.
void put_stones(Position& pos, const std::string& plus_stones, const std::string& minus_stones);

// Writes one cell (0, +1 or -1) of the cells and the line rows, nothing else.
void put_cell(Position& pos, int x, int y, int colour);

// A copy of the list the move-list cache holds for a position, if any.
std::optional<MoveList> cached_list(int move_count, uint64_t hash);

// "x,y:score ..." so that a failing comparison shows both lists whole.
std::string list_text(const MoveList& list);

// The given points "x,y ..." with scores 100, 101, ..., so that a filter that
// drops or rewrites scores shows up.
MoveList tagged(const std::string& points);

// Every empty point of the board in scan order (x outer), scores 1000, 1001, ...
MoveList every_empty_point(const Position& pos);

// The entries of `list` at the given points, in the order they have in `list`;
// fails the current test when one of the points is not there.
MoveList entries_at(const MoveList& list, const std::string& points);

// A case's name as a test name: every character but a letter or a digit becomes '_'.
std::string param_name(const char* name);
// For INSTANTIATE_TEST_SUITE_P over cases that have a `name`.
inline constexpr auto by_case_name = [](const auto& param_info) { return param_name(param_info.param.name); };

// Every field of two positions equal (the used square of the grids, stacks included).
bool same_position(const Position& a, const Position& b);

}  // namespace quintet::test
