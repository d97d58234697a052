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

// The forcing line that explains a move's first mark: the win the mover missed (from before
// the move), the one it let in, or the one proven from the position after it; empty for a
// move without a mark.
ForcingLine explaining_line(const ReviewGame& game, const GameReview& review, size_t index);

// The score of the move played, for the mover, and a proven or claimed winner after it. When
// the move is the engine's choice this is the engine's score for it, so that one move shows
// one score; otherwise the engine's value of the position after the move.
struct PlayedValue {
    std::optional<int32_t> score;
    int proven_winner = 0;  // +1, -1: proven after the move
    int engine_winner = 0;  // +1, -1: the engine says so (unproven)
};
PlayedValue played_value(const ReviewGame& game, const GameReview& review, size_t index);
// The move is the engine's choice.
bool engine_choice(const ReviewGame& game, const GameReview& review, size_t index);

}  // namespace quintet::review
