#pragma once
// What the engine's own searches say about positions of a game, through the engine library.
// The engine's tables and settings are process-wide, so one of these runs at a time in a
// process; each starts from empty tables, so that the answer does not depend on what the
// process searched before.
#include <cstddef>
#include <vector>

#include "match_board.h"
#include "review_types.h"

namespace quintet::review {

struct Budgets {
    int turn_ms = 300;    // the engine's search of a position (its move and score)
    int proof_ms = 3000;  // all the threat searches of one position or one move's checks
};

// The position after the first `count` of `stones` on a board of `size` (their colours
// alternate from Black): the threat searches for both sides, with their forcing lines, then
// the engine's search.
PositionFacts position_facts(int size, const std::vector<match::Point>& stones, size_t count, const Budgets& budgets);

// stones[index] is a move by a side that had a forced win before it and, after it, no
// threat that proves one. Does the side still force a win after every reply of the
// opponent? A reply after which the threat search proves no win is the refutation.
void check_win_kept(int size, const std::vector<match::Point>& stones, size_t index, const Budgets& budgets,
                    MoveChecks& checks);

// After stones[index] the opponent forces a win. Would another move have kept it out (the
// engine's choice `engine_move` first)? The first such move is the alternative.
void check_kept_out(int size, const std::vector<match::Point>& stones, size_t index,
                    const std::optional<match::Point>& engine_move, const Budgets& budgets, MoveChecks& checks);

}  // namespace quintet::review
