#pragma once
// A picture of one reviewed game: the positions the solver proves won in bands at the top
// (Black) and the bottom (White), the engine's score move by move from Black's side as the
// engine's opinion, the marked moves flagged with their numbers.
#include <string>

#include "review_run.h"

namespace quintet::review {

// The whole SVG document. Each proven position is a <circle class="proven">, each value of the
// engine's a <circle class="engine"> on a <path class="engine">, each marked move a
// <g class="flag mistake|win_proven"> holding its number; nothing is read but the review.
std::string score_graph_svg(const ReviewGame& game, const GameReview& review, const Budgets& budgets);

}  // namespace quintet::review
