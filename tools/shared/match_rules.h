#pragma once
// The referee's judgement under a game's rule, asked of the rules module (position/rules.h)
// for a referee's board: whether the side to move may play a point, and how the position
// after a stone ends. Like the board itself, it needs no engine library.
#include <string>
#include <vector>

#include "match_board.h"
#include "position/rules.h"

namespace quintet::match {

// The board's stones as the rules module reads them.
StoneGrid grid_of(const MatchBoard& board);

// Why the side to move may not play p: a point forbidden to Black under renju; None for
// every other point, side and rule.
Forbidden forbidden_move(const MatchBoard& board, Rule rule, Point p);

// The points the side to move may not play, in scan order (x outer, then y), with why.
std::vector<ForbiddenPoint> forbidden_moves(const MatchBoard& board, Rule rule);

// How the position after its last stone stands under the rule.
struct Verdict {
    bool over = false;
    int winner = -1;                        // 0 Black, 1 White, -1 none (a draw, or not over)
    Forbidden forbidden = Forbidden::None;  // Black's last stone was on a forbidden point: White wins
    std::vector<Point> line;                // the winning line, when the last stone made one
};
Verdict judge_last_stone(const MatchBoard& board, Rule rule);

// The rule a record's RU names: a rule's name in any case ("renju"), or the protocol's
// number ("4"); false for anything else.
bool rule_from_record(const std::string& text, Rule& rule);

}  // namespace quintet::match
