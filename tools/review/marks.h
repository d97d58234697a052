#pragma once
// What each move of a game is called, from the facts of its positions. Only proofs make
// marks, and each mark says in words what was proven and what was only not found.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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
// The last stone of the game was Black's on a point forbidden under renju: it lost the game.
bool lost_on_forbidden_point(const ReviewGame& game, size_t index);
// How the game ended on the board, in words: "five in a row", "forbidden point: double three",
// or "" when it did not.
std::string ending_words(const ReviewGame& game);

// The opponent's win is proven after the move and the mover was not proven lost before it:
// another move must be looked for (check_kept_out).
bool needs_kept_out_check(const ReviewGame& game, const GameFacts& facts, size_t index);

// Position k's proven winner (+1, -1) from the solver's proofs or the five on the board, else 0.
int proven_winner(const ReviewGame& game, const GameFacts& facts, size_t k);

// A position's value from Black's side: a proven winner, else the engine's opinion.
struct BlackView {
    int winner = 0;                      // +1 or -1 when the position is proven won for that side
    std::optional<int32_t> black_score;  // otherwise the engine's score for Black, when it gave a number
    int engine_winner = 0;               // otherwise +1 or -1 when the engine says that side wins (unproven)
};
// Position k (after k stones). A position the engine answered without a search (one move to
// play) takes the engine's value of the position after that move when it was the move played.
// Without `proofs`, the engine's opinion alone, whatever is proven.
BlackView black_view(const ReviewGame& game, const GameFacts& facts, size_t k, bool proofs = true);

// The verdicts of every move of the game, in order (setup and opening stones get none). A win
// is proven "from here" once: again only after the side whose win it was gave it up (a miss).
std::vector<MoveVerdict> judge_game(const ReviewGame& game, const GameFacts& facts);

// The first position of a proven win, if the game starts with one (positions[setup]): its winner.
int proven_from_the_start(const ReviewGame& game, const GameFacts& facts);

// A proof in words: "proof: B 7,8 [hi], W ...; 11 plies".
std::string proof_words(const ForcingLine& line, int plies);
// What each mark of the move says, in words.
std::vector<std::string> mark_words(const ReviewGame& game, const GameFacts& facts, const MoveVerdict& v, size_t index);
// What was left undecided about the move (no mark), in words.
std::vector<std::string> undecided_words(const GameFacts& facts, const MoveVerdict& v, size_t index);

}  // namespace quintet::review
