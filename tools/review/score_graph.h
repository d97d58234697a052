#pragma once
// A picture of one reviewed game: the engine's score move by move from Black's side, proven
// wins and losses at the top and the bottom, the marked moves flagged with their numbers.
#include <string>

#include "review_run.h"

namespace quintet::review {

// The whole SVG document. Each position is a <circle class="point">, each marked move a
// <g class="flag mistake|starts"> holding its number; nothing is read but the review.
std::string score_graph_svg(const ReviewGame& game, const GameReview& review, const Budgets& budgets);

}  // namespace quintet::review
