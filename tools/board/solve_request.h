#pragma once
// Solve on the board: POST /api/solve {size, rule, moves, budget} asks the tools' solver
// about a position, tied to no game; the solver runs as a child process (the solve program
// beside the board, as the review runs), in a thread of its own, since the server answers
// one request at a time. The reply is at once: 202 {"id", "state": "running"}, and
// GET /api/solve/{id} gives the state, then the solver's result document. Everything is
// bounded: the position's size and stones, the budget, the solves running at once, how many
// results are kept and for how long.
#include <cstdint>
#include <string>
#include <vector>

#include "api_json.h"

namespace quintet::board {

struct SolveSettings {
    std::string path;        // the solve program ("" : none, every request is refused)
    size_t max_running = 2;  // solves at once; more are refused (503)
    size_t max_kept = 16;    // results kept; the oldest finished one goes first
    int keep_ms = 120000;    // a result is dropped this long after it is done
    uint64_t max_nodes = 50000000;
    int max_ms = 20000;
    uint64_t default_nodes = 2000000;
    int default_ms = 5000;
};

// The board's settings: the solve program found beside the board's executable (tools/solve
// or solve), the limits above.
SolveSettings& solve_settings();

// The requests under /api/solve: `parts` is the path split at '/' ("api", "solve", id...),
// `body` the parsed JSON of a POST.
HttpReply solve_request(const HttpRequest& request, const std::vector<std::string>& parts, const json& body);

// Ends the running solves (their programs too) and forgets every result; for the end of the
// board, and for tests.
void stop_solves();

}  // namespace quintet::board
