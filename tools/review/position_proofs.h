#pragma once
// What the solver and the engine's own search say about positions of a game. The engine's
// tables and settings are process-wide, so one of these runs at a time in a process; each
// starts from empty tables, so that the answer does not depend on what the process did before.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "match_board.h"
#include "position/rules.h"
#include "review_types.h"

namespace quintet::review {

struct Budgets {
    int turn_ms = 300;              // the engine's search of a position (its move and score)
    uint64_t proof_nodes = 400000;  // the solver, for a position and for each move tried as an alternative
    int proof_ms = 5000;            // ... and at most this long each
};

// The position after the first `count` of `stones` on a board of `size` (their colours
// alternate from Black) under `rule`: the solver's verdict with its line, then the engine's
// search, the engine told the rule as INFO rule tells it.
PositionFacts position_facts(int size, const std::vector<match::Point>& stones, size_t count, const Budgets& budgets,
                             Rule rule = Rule::Freestyle);

// After stones[index] the opponent forces a win. Would another move have kept it out? The
// moves tried, in turn, each with the solver's full budget: the engine's choice, the reply
// the solver found for the position before (`holds`), then every empty point (under renju
// none that Black may not play), four budgets of nodes in all. The first after which the
// solver searches every threat sequence and finds no win for the opponent is the alternative;
// when the budget ran out first, it is undecided.
void check_kept_out(int size, Rule rule, const std::vector<match::Point>& stones, size_t index,
                    const std::optional<match::Point>& engine_move, const std::optional<match::Point>& holds,
                    const Budgets& budgets, MoveChecks& checks);

}  // namespace quintet::review
