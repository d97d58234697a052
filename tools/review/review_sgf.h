#pragma once
// The games again as SGF, with the review in them: each move's comment holds what its marks
// say and the engine's choice and score; BM marks the proven mistakes, GB and GW the moves
// after which a side's win is proven from there on; the engine's choice is marked (MA, never on
// an opening stone) and the forcing line numbered (LB) on the board after the move.
#include <string>
#include <vector>

#include "review_run.h"

namespace quintet::review {

// The annotated record of one game. A review already in the record (its comments from a
// "review:" line on, and its markup) is replaced, so that a reviewed file can be reviewed again.
sgf::GameRecord annotated_record(const ReviewGame& game, const GameReview& review, const Budgets& budgets);

// Every game, one game tree after another.
std::string annotated_sgf(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews,
                          const Budgets& budgets);

}  // namespace quintet::review
