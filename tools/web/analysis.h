#pragma once
// The page's solver and review: one message of JSON in, one out, so that the browser edition
// can ask what the board's server asks its programs. The message is {"solve": {...}}, the
// request of POST /api/solve (solve_message.h), answered with the solver's result document
// (as solve --json prints it); or {"review": {"record": "...", "size": 15, "turn_ms": 300,
// "proof_nodes": 400000, "proof_ms": 5000, "rule": "renju"}}, a game record (SGF or a move
// list) answered with the review document (as review --json prints it; the game's positions
// one after another, in this process; "rule", when given, in place of the record's RU). Anything else, or what cannot
// be solved or reviewed, gets {"error": "..."}.
#include <string>

namespace quintet::web {

std::string analyse(const std::string& message);

}  // namespace quintet::web
