/*
 * Renders a board as plain text in a single pass: a heading from the stone list, a row of column
 * numbers, then one line per y built from the cell array. Both overloads share this path, and each
 * line after the heading goes through the same trimming step.
 */
#include "board_text.h"

#include <algorithm>
#include <cstdio>

namespace quintet::match {
namespace {

char stone_letter(int colour) { return colour > 0 ? 'X' : colour < 0 ? 'O' : '.'; }

// Only spaces go, so a closing bracket in the final column stays; the caller's line is shortened
// in place.
void trim_and_end(std::string& line, std::string& out) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
}

}  // namespace

std::string board_text(const MatchBoard& board) { return board_text(board, {}); }

std::string board_text(const MatchBoard& board, const std::vector<Point>& forbidden) {
    const int n = board.size;
    std::string out = "board " + std::to_string(n) + "x" + std::to_string(n) + ", ";
    if (board.stones.empty()) {
        out += "no stones";
    } else {
        const size_t last = board.stones.size() - 1;
        out += std::to_string(board.stones.size()) + (board.stones.size() == 1 ? " stone" : " stones") + ", last " +
               point_text(board.stones[last]) + " by " + stone_letter(colour_of_stone(last));
    }
    out += std::string(", ") + stone_letter(side_to_move(board)) + " to move";
    // Depends on the list alone, even if stones cover all its points and no '+' is drawn.
    out += forbidden.empty() ? "\n" : ", + forbidden to X\n";

    // After the row number and a space, a point takes three columns with its letter in the
    // middle; a column number ends over that letter, so two-digit numbers still line up.
    std::string line = "   ";
    char number[16];
    for (int x = 0; x < n; ++x) {
        std::snprintf(number, sizeof number, "%2d ", x);
        line += number;
    }
    trim_and_end(line, out);
    // With no stones, -1,-1 equals no point in the loops, so nothing gets brackets.
    const Point last = board.stones.empty() ? Point{-1, -1} : board.stones.back();
    for (int y = 0; y < n; ++y) {
        std::snprintf(number, sizeof number, "%2d ", y);
        line = number;
        for (int x = 0; x < n; ++x) {
            // Cells are stored column by column: on a 15x15 board, point 8,7 is at 8 * 15 + 7 =
            // 127.
            const int8_t stone = board.cells[static_cast<size_t>(x * n + y)];
            // A stone takes precedence over a listed point, and the list is searched only for
            // empty cells.
            const bool marked = stone == 0 && std::any_of(forbidden.begin(), forbidden.end(),
                                                          [&](const Point& p) { return p.x == x && p.y == y; });
            const char c = marked ? '+' : stone_letter(stone);
            const bool is_last = x == last.x && y == last.y;
            line += is_last ? '[' : ' ';
            line += c;
            line += is_last ? ']' : ' ';
        }
        trim_and_end(line, out);
    }
    return out;
}

}  // namespace quintet::match
