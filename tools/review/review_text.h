#pragma once
// The review as people read it in a terminal: a few lines per game.
#include <string>
#include <vector>

#include "review_run.h"

namespace quintet::review {

// "7,8 [hi]": protocol coordinates, then the SGF letters.
std::string point_words(match::Point p);
// "B 7,8 [hi], W 8,8 [ii], ..."
std::string line_words(const ForcingLine& line);
// A score for the side it is given for: "+35", "-120", "win", "loss".
std::string score_words(int32_t score);
// The value of move i as played, for its mover (played_value): "won (proven)", "lost (proven)",
// "win (the engine says)", "loss (the engine says)", a score, or "?".
std::string played_words(const ReviewGame& game, const GameReview& review, size_t i);
// What the verdict says, in a few words ("lets a forced win in", "the win is proven from here", ...).
std::string verdict_words(const MoveVerdict& v);

// Per game: the players, the result, every marked move with its number, point, the engine's
// choice and what each mark says (what was proven, and what was only not found); then the
// mistakes by side. With `every_move`, a line for each move besides: the engine's choice and
// score against the move played and its score (one score when they are the same move).
std::string review_text(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews, bool every_move);

}  // namespace quintet::review
