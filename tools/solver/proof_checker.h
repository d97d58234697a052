#pragma once
// The proof checker: it replays a solver's proof on a board of its own and trusts nothing the
// solver says. It shares no code with the solver, so that a fault there cannot hide itself;
// what wins and what is forbidden it asks the rules module (position/rules.h), the one every
// referee asks, under the rule the result names.
//
// A win: the attacker's every move is legal (under renju Black's is on no forbidden point),
// every leaf is a five under the rule, and at every defender's turn every legal reply is
// answered: the replies the proof lists by their subtrees, every other by the checker itself,
// which finds that the attacker then has a five-point, or a point it may play where it makes
// two five-points while the defender has none (the defender blocks one, the attacker makes
// five with the other), or under renju a point where White makes one that Black may not take. Under renju a reply on a
// point forbidden to Black needs no answer (it loses), and a proof that lists one is refused. A defender who has a
// five-point at its turn breaks the proof. A loss: every legal move of the side to move is answered: by its refutation
// when the proof lists one, else by the opponent's win after a pass, replayed with that move on the board.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quintet::proof_check {

struct CheckStone {
    int x = 0, y = 0;
    int colour = 1;  // +1 Black, -1 White
};

struct CheckResult {
    bool ok = false;
    std::string error;  // what is wrong, where
    size_t nodes = 0;   // positions looked at
    int plies = 0;      // the longest line of the proof
};

// Checks the solver's result document (as the solver writes it, its "rule" naming the rule)
// for the position. A result that is not a win or a loss has nothing to check and is refused.
CheckResult check_result(int size, const std::vector<CheckStone>& stones, int to_move, const nlohmann::json& result,
                         size_t node_limit = 50000000);

}  // namespace quintet::proof_check
