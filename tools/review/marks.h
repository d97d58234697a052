#pragma once
// What each move of a game is called, from the facts of its positions. Only what the threat
// search proves is called a mistake, and a proof of the engine's own search that the
// position was already decided withdraws the mark.
#include <cstddef>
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

MoveVerdict judge_move(const ReviewGame& game, const GameFacts& facts, size_t index);

}  // namespace quintet::review
