#pragma once
// What the solver's tests share: positions written as stones or taken from the review's
// example games, a solve with a generous budget, and the proof checked as the programs see
// it (written as JSON, read back, replayed by the proof checker).
#include <string>
#include <vector>

#include "solver.h"

namespace quintet::solver::test {

// "x,y x,y ..." for each colour, and the side to move (+1 Black, -1 White).
SolvePosition stones(int size, const char* black, const char* white, int to_move);
// The position after `at` moves of a move list or of a game file of the source tree.
SolvePosition after_moves(int size, const char* moves, int at = -1);
SolvePosition from_game_file(const char* path, int at);

// A budget under which every position of the tests is solved many times over.
SolveBudget generous_budget();

SolveResult solved(const SolvePosition& position, const SolveBudget& budget = generous_budget(),
                   Rule rule = Rule::Freestyle);

// The result as JSON, read back the same, and its proof replayed by the proof checker.
void expect_proof_holds(const SolvePosition& position, const SolveResult& result, Rule rule = Rule::Freestyle);

}  // namespace quintet::solver::test
