#pragma once
// A position as people and programs give one: a move list "x,y x,y ..." (protocol
// coordinates, in turn from Black; separated by spaces, commas between the numbers, line
// breaks or ';'), an SGF record (its first game: setup stones, then moves), or a drawing of
// the board: one row per y from the top, one character per x from the left, 'X' Black, 'O'
// White, '.' empty (as many rows as characters in a row: that is the board's size). A drawing
// has Black to move when the two have as many stones, else White.
#include <string>

#include "solver.h"

namespace quintet::solver {

// The position after the first `at` moves (all of them when `at` is negative). False, with a
// reason, for anything else: no position, a move off the board or on a stone, too few moves.
// `record_rule`, when given, gets an SGF record's rule (its RU, as written; "" for none).
bool read_position(const std::string& text, int list_size, int at, SolvePosition& position, std::string& error,
                   std::string* record_rule = nullptr);

// The drawing of a position (as read_position reads one), for people.
std::string position_drawing(const SolvePosition& position);

}  // namespace quintet::solver
