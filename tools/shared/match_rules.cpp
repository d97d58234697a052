#include "match_rules.h"

#include <algorithm>
#include <cctype>

namespace quintet::match {

StoneGrid grid_of(const MatchBoard& board) { return StoneGrid{board.cells.data(), board.size, board.size}; }

Forbidden forbidden_move(const MatchBoard& board, Rule rule, Point p) {
    if (side_to_move(board) != 1 || !is_empty_point(board, p)) return Forbidden::None;
    return forbidden_kind(grid_of(board), rule, p.x, p.y);
}

std::vector<ForbiddenPoint> forbidden_moves(const MatchBoard& board, Rule rule) {
    if (side_to_move(board) != 1) return {};
    return forbidden_points(grid_of(board), rule);
}

Verdict judge_last_stone(const MatchBoard& board, Rule rule) {
    Verdict verdict;
    if (board.stones.empty()) return verdict;
    const Point last = board.stones.back();
    const int side = static_cast<int>((board.stones.size() - 1) % 2);
    if (side == 0 && rule == Rule::Renju) {
        // Forbidden is said of the point before the stone is on it.
        MatchBoard before = board;
        before.cells[static_cast<size_t>(last.x * board.size + last.y)] = 0;
        verdict.forbidden = forbidden_kind(grid_of(before), rule, last.x, last.y);
        if (verdict.forbidden != Forbidden::None) {
            verdict.over = true;
            verdict.winner = 1;
            return verdict;
        }
    }
    for (const auto& [x, y] : winning_line_through(grid_of(board), rule, last.x, last.y))
        verdict.line.push_back(Point{x, y});
    if (!verdict.line.empty()) {
        verdict.over = true;
        verdict.winner = side;
    } else if (board_full(board)) {
        verdict.over = true;
    }
    return verdict;
}

bool rule_from_record(const std::string& text, Rule& rule) {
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
