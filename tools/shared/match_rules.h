#pragma once
// What the browser board's referee asks beyond a move's judgement (match_board.h): how the
// position after its last stone ends under a game's rule, the points forbidden in it, and a
// record's rule. Like the board itself, it needs no engine library.
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::match {

// The points the side to move may not play, in scan order (x outer, then y), with why.
std::vector<ForbiddenPoint> forbidden_moves(const MatchBoard& board, Rule rule);

// How the position after its last stone stands under the rule.
struct Outcome {
    bool over = false;
    int winner = -1;                        // 0 Black, 1 White, -1 none (a draw, or not over)
    Forbidden forbidden = Forbidden::None;  // Black's last stone was on a forbidden point: White wins
    std::vector<Point> line;                // the winning line, when the last stone made one
};
Outcome judge_last_stone(const MatchBoard& board, Rule rule);

// The rule a record's RU names: a rule's name in any case ("renju"), or the protocol's
// number ("4"); false for anything else.
bool rule_from_record(const std::string& text, Rule& rule);

}  // namespace quintet::match
