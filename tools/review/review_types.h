#pragma once
// What a review finds out about the positions and the moves of a game.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::review {

// The answer of a threat search: proven, not proven, or cut short by the proof budget. A cut
// search proves nothing either way, so nothing is marked on it.
enum class Proof { No, Yes, Undecided };

struct LineStep {
    match::Point point;
    int colour = 0;  // +1 Black, -1 White
    // At a defender's step: every reply the proof covers, the one in the line first.
    std::vector<match::Point> covers;
};
// A forced win as far as the proof goes: the attacker's moves and the defender's replies.
using ForcingLine = std::vector<LineStep>;

// The engine's own search of a position at the turn budget.
struct EngineView {
    std::optional<match::Point> move;  // none on a full board
    bool searched = false;             // false: answered without a search (an empty board, one candidate)
    int32_t score = 0;                 // for the side to move; the engine's win and loss scores when proven
    int depth = 0;                     // of the iteration the score comes from
};

// One position of a game, the side to move's view.
struct PositionFacts {
    Proof win = Proof::No;  // the side to move forces a win
    ForcingLine win_line;
    Proof lost = Proof::No;  // the side that just moved forces one, whatever the reply
    ForcingLine lost_line;   // starting with the side to move's reply
    EngineView engine;
};

// What a move needs to know beyond its two positions.
struct MoveChecks {
    // The mover had a forced win and, after its move, no threat of its own proves one: does
    // it still force a win against every reply? If not, a reply after which it does not.
    Proof win_kept = Proof::No;
    std::optional<match::Point> refutation;
    // The opponent forces a win after the move: did another move keep that out? If so, one.
    Proof kept_out = Proof::No;
    std::optional<match::Point> alternative;
};

// What a move is called. Only the proven ones are marks; `differs` is the engine's other choice.
struct MoveVerdict {
    bool keeps = false;    // the mover had a forced win and still has one after the move
    bool starts = false;   // after the move the mover has a forced win it did not have after its last move
    bool misses = false;   // the mover had a forced win and, after the move, no proof of one is left
    bool lets_in = false;  // the opponent forces a win after the move, and some other move kept it out
    bool mistake() const { return misses || lets_in; }
};

}  // namespace quintet::review
