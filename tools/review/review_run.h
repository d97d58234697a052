#pragma once
// Reviews whole games: the positions first, each in a worker of its own, then the checks
// that some moves need, then the verdicts.
#include <optional>
#include <string>
#include <vector>

#include "game_input.h"
#include "marks.h"
#include "position_proofs.h"

namespace quintet::review {

struct ReviewOptions {
    Budgets budgets;
    int jobs = 1;
};

struct GameReview {
    GameFacts facts;
    std::vector<MoveVerdict> verdicts;  // one per move of the record (setup stones included, never marked)
};

// False, with a reason, only when the workers fail.
bool review_games(const std::vector<ReviewGame>& games, const ReviewOptions& options, std::vector<GameReview>& reviews,
                  std::string& error);

// Position k's value from Black's side (see marks.h).
BlackView black_view(const ReviewGame& game, const GameReview& review, size_t k);

// The forcing line that explains a move's verdict: the win the mover missed (from before the
// move), the one it let in or kept (from after it); empty for a move without a verdict.
ForcingLine explaining_line(const ReviewGame& game, const GameReview& review, size_t index);

// The engine's score of the move played, for the mover: the value of the position after it.
std::optional<int32_t> played_score(const ReviewGame& game, const GameReview& review, size_t index, int& winner);

}  // namespace quintet::review
