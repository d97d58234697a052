#pragma once
// What each move of a game is called, from the facts of its positions. Only what the threat
// search proves is called a mistake, and a proof (of either search) that the mover still wins
// after the move, or had lost before it, withdraws the mark.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "game_input.h"
#include "review_types.h"

namespace quintet::review {

// `positions[k]` is the position after the first k stones (entries before the setup's end
// are not read); `checks[i]` belongs to the move at index i of the game's record.
struct GameFacts {
    std::vector<PositionFacts> positions;
    std::vector<MoveChecks> checks;
};

// Moves that are judged: the players' moves, not setup or opening stones.
bool judged(const ReviewGame& game, size_t index);
// The last stone of the game made five.
bool made_five(const ReviewGame& game, size_t index);

// The mover had a forced win, its move is not a five and leaves no threat that proves the
// win still: every reply must be tried (check_win_kept).
bool needs_win_kept_check(const ReviewGame& game, const GameFacts& facts, size_t index);
// The opponent forces a win after the move and the position before it was not proven lost:
// another move must be looked for (check_kept_out).
bool needs_kept_out_check(const ReviewGame& game, const GameFacts& facts, size_t index);

// After the move, the mover forces a win: a five, a threat the proof covers every reply to,
// or every reply tried.
bool mover_wins_after(const ReviewGame& game, const GameFacts& facts, size_t index);

// A position's value from Black's side: a proven winner, or the engine's score.
struct BlackView {
    int winner = 0;                      // +1 or -1 when the position is proven won for that side
    std::optional<int32_t> black_score;  // otherwise the engine's score for Black, when it searched
};
// Position k (after k stones): won by the side the threat search or the engine's search
// proves wins, else the engine's score. A position the engine answered without a search (one
// move to play) takes the value of the position after that move when it was the move played.
BlackView black_view(const ReviewGame& game, const GameFacts& facts, size_t k);

MoveVerdict judge_move(const ReviewGame& game, const GameFacts& facts, size_t index);

}  // namespace quintet::review
