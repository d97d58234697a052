/*
 * Answers questions about a whole position by way of the board's own referee: which points are
 * forbidden to the side to move, and whether the last stone ended the game. It also reads a game's
 * rule from text.
 */
#include "match_rules.h"

#include <algorithm>
#include <cctype>

namespace quintet::match {

std::vector<ForbiddenPoint> forbidden_moves(const MatchBoard& board, Rule rule) {
    if (side_to_move(board) != 1) return {};
    return forbidden_points(stone_grid(board), rule);
}

Outcome judge_last_stone(const MatchBoard& board, Rule rule) {
    Outcome outcome;
    if (board.stones.empty()) return outcome;
    // The last stone judged as the referee judged it when it was played.
    MatchBoard before = board;
    const Point last = before.stones.back();
    // Taking the stone off the copy, from both the list and the grid, gives the turn back to its
    // player, as play_refereed expects.
    before.stones.pop_back();
    before.cells[static_cast<size_t>(last.x * board.size + last.y)] = 0;
    const Verdict verdict = play_refereed(before, rule, last);
    // Three stones give (3 - 1) % 2 = 0, Black.
    const int side = static_cast<int>((board.stones.size() - 1) % 2);
    outcome.forbidden = verdict.forbidden;
    outcome.line = verdict.line;
    if (verdict.forbidden != Forbidden::None) {
        outcome.over = true;
        outcome.winner = 1;
    } else if (!verdict.line.empty()) {
        outcome.over = true;
        outcome.winner = side;
    } else {
        outcome.over = board_full(board);
    }
    return outcome;
}

bool rule_from_record(const std::string& text, Rule& rule) {
    // Eighteen digits fit in a long long, so stoll below cannot overflow and throw.
    if (text.empty() || text.size() > 18) return false;
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        rule = rule_from_bits(std::stoll(text));
        return true;
    }
    std::string word = text;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return rule_from_name(word, rule);
}

}  // namespace quintet::match
