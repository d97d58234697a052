#pragma once
// What a review finds out about the positions and the moves of a game.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::review {

inline bool same_point(match::Point a, match::Point b) { return a.x == b.x && a.y == b.y; }

// The answer of the solver to one question: proven; searched to the end without a proof
// (among threat sequences: a quiet move might still win); or cut short by the budget. What
// is not proven is never called proven, and the marks say which of the last two it was.
enum class Proof { No, Yes, Undecided };

struct LineStep {
    match::Point point;
    int colour = 0;  // +1 Black, -1 White
    // At a defender's step: every reply the proof answers there, the one in the line first.
    std::vector<match::Point> covers;
};
// A forced win as the proof goes: the attacker's moves, and at each reply the one that holds
// out longest, down to the five.
using ForcingLine = std::vector<LineStep>;

// The engine's own search of a position at the turn budget: its opinion, never a proof.
struct EngineView {
    std::optional<match::Point> move;  // none on a full board
    bool searched = false;             // false: answered without a search (an empty board, one candidate)
    int32_t score = 0;                 // for the side to move; the engine's win and loss scores when it says so
    int depth = 0;                     // of the iteration the score comes from
};

// One position of a game, the side to move's view.
struct PositionFacts {
    Proof win = Proof::No;  // the side to move forces a win
    ForcingLine win_line;
    Proof lost = Proof::No;  // the side that just moved forces one, whatever the reply
    ForcingLine lost_line;   // starting with the reply that holds out longest
    int plies = 0;           // of the proven win or loss: to the five, both sides' moves
    // Not lost: the reply after which the solver found no win for the other side.
    std::optional<match::Point> holds;
    std::string why;  // the solver's words when neither is proven
    EngineView engine;
};

// What a move needs to know beyond its two positions.
struct MoveChecks {
    // The opponent forces a win after the move: did another move keep that out? Yes: after
    // the alternative the solver searched every threat sequence and found no win for the
    // opponent. Undecided: the budget ran out first (after `alternative`, if one is named).
    Proof kept_out = Proof::No;
    std::optional<match::Point> alternative;
};

// What a move is called. Only proofs make marks.
struct MoveVerdict {
    bool misses = false;      // the mover had a proven win; after the move no forced win of its is found
    bool lets_in = false;     // after the move the opponent's win is proven; another move keeps it out
    bool win_proven = false;  // the position after the move is the first of a proven win (of either side)
    int winner = 0;           // with win_proven: the side whose win it is
    // No mark, because the solver's budget ran out where a mark needs a search to the end: a
    // proven win before the move and nothing found after it, or a win let in with no move
    // found (to the end) that keeps it out.
    bool undecided_miss = false;
    bool undecided_let_in = false;
    // Black's move on a point forbidden under renju: the move that lost the game.
    bool forbidden = false;
    bool mistake() const { return misses || lets_in || forbidden; }
};

}  // namespace quintet::review
