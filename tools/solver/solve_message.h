#pragma once
// What a request to solve a position holds, as the board's POST /api/solve and the web page's
// worker message both read it: {"size": 15, "rule": "freestyle", "moves": [[x, y], ...],
// "budget": {"nodes": N, "ms": T}} (rule and budget may be left out). One reading for both,
// every field checked and bounded; no engine code, so the board can use it too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quintet::solver {

struct SolveMessageLimits {
    uint64_t max_nodes = 50000000;
    int max_ms = 20000;
    uint64_t default_nodes = 2000000;
    int default_ms = 5000;
};

struct SolveMessage {
    int size = 15;
    std::string rule = "freestyle";          // "freestyle", "standard" or "renju"
    std::vector<std::pair<int, int>> moves;  // played in turn from Black: on the board, each on an empty point
    uint64_t nodes = 0;
    int ms = 0;
};

// "" when the message is one, else what is wrong with it, in words.
std::string read_solve_message(const nlohmann::json& body, const SolveMessageLimits& limits, SolveMessage& out);

// The moves as the solve program reads them: "x,y x,y ...".
std::string move_list(const SolveMessage& m);

}  // namespace quintet::solver
