#pragma once
// A position as people and programs give one: a move list "x,y x,y ..." (protocol
// coordinates, in turn from Black; separated by spaces, commas between the numbers, line
// breaks or ';') or an SGF record (its first game: setup stones, then moves).
#include <string>

#include "solver.h"

namespace quintet::solver {

// The position after the first `at` moves (all of them when `at` is negative). False, with a
// reason, for anything else: no position, a move off the board or on a stone, too few moves.
bool read_position(const std::string& text, int list_size, int at, SolvePosition& position, std::string& error);

}  // namespace quintet::solver
