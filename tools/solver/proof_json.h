#pragma once
// A solve's answer as JSON, for the command line, the board server and the web page (the
// document is described in tools/solver/README.md), and read back.
#include <nlohmann/json.hpp>
#include <string>

#include "solver.h"

namespace quintet::solver {

nlohmann::json attack_json(const Attack& a);
// False, with a reason, when `j` is not an attack node (moves are checked for shape only).
bool attack_from_json(const nlohmann::json& j, Attack& a, std::string& error);

// The main line of the result: the win's, or for a loss the reply that holds out longest and
// the opponent's win after it. Empty when unknown.
std::vector<LineMove> result_line(const SolveResult& r);

nlohmann::json result_json(const SolvePosition& position, Rule rule, const SolveBudget& budget, const SolveResult& r);
bool result_from_json(const nlohmann::json& j, SolveResult& r, std::string& error);

// The result in a few lines of text for people: the verdict, the main line, the numbers.
std::string result_text(const SolveResult& r);

// "B" or "W".
const char* colour_letter(int colour);

}  // namespace quintet::solver
