/*
 * Turns text into a position to solve, and a position back into a drawing. The content picks the
 * reader: text of only X, O, dots and whitespace is a drawing, a leading '(' marks a game record,
 * and the rest is read as a list of x,y moves. A drawing gives its stones directly, while records
 * and lists give a move sequence that may be cut short before it becomes a position. Whichever
 * reader succeeds, valid_position has the last word.
 */
#include "position_input.h"

#include <cctype>

#include "sgf.h"

namespace quintet::solver {

namespace {

// At least one mark is required, so blank text is no drawing: it falls through to the move list
// and gives zero moves.
bool is_drawing(const std::string& text) {
    bool any = false;
    for (const char c : text) {
        if (c == 'X' || c == 'O' || c == '.') any = true;
        else if (!std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return any;
}

bool read_drawing(const std::string& text, SolvePosition& position, std::string& error) {
    std::vector<std::string> rows;
    std::string row;
    // The added newline closes a last row that lacks one. Blank lines make no row, and spaces
    // within a row are dropped, so "X . O" reads as "X.O".
    for (const char c : text + "\n") {
        if (c == '\n') {
            if (!row.empty()) rows.push_back(row);
            row.clear();
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            row.push_back(c);
        }
    }
    const size_t n = rows.size();
    for (size_t y = 0; y < n; ++y)
        if (rows[y].size() != n) {
            error = "row " + std::to_string(y + 1) + " of the drawing has " + std::to_string(rows[y].size()) +
                    " points, not " + std::to_string(n) + " (a drawing is square)";
            return false;
        }
    position = SolvePosition{};
    position.size = static_cast<int>(n);
    int balance = 0;
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x) {
            if (rows[y][x] == '.') continue;
            const int colour = rows[y][x] == 'X' ? 1 : -1;
            position.stones.push_back(Stone{static_cast<int>(x), static_cast<int>(y), colour});
            balance += colour;
        }
    // X is 1 and moves when the counts are equal; two X and one O leave a balance of 1, so O is to
    // move.
    position.to_move = balance == 0 ? 1 : -1;
    return true;
}

}  // namespace

std::string position_drawing(const SolvePosition& position) {
    const int n = position.size;
    // Each row takes n + 1 characters, the last a newline: with n = 15, the stone at x 3, y 2
    // lands at 2 * 16 + 3 = 35.
    std::string out(static_cast<size_t>(n * (n + 1)), '.');
    for (int y = 0; y < n; ++y) out[static_cast<size_t>(y * (n + 1) + n)] = '\n';
    for (const Stone& s : position.stones) out[static_cast<size_t>(s.y * (n + 1) + s.x)] = s.colour == 1 ? 'X' : 'O';
    return out;
}

bool read_position(const std::string& raw, int list_size, int at, SolvePosition& position, std::string& error,
                   std::string* record_rule) {
    const std::string text = sgf::without_byte_order_mark(raw);
    if (is_drawing(text)) {
        if (at >= 0) {
            error = "a drawing has no moves to stop after (--at)";
            return false;
        }
        return read_drawing(text, position, error) && valid_position(position, error);
    }
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    std::vector<std::pair<int, int>> moves;
    int size = list_size;
    if (first < text.size() && text[first] == '(') {
        std::vector<sgf::GameRecord> games;
        sgf::ReadOptions options;
        options.setup_stones = true;
        if (!sgf::read_games(text, games, error, options)) return false;
        if (games.empty()) {
            error = "the record holds no game";
            return false;
        }
        // A record's own size replaces list_size, and record_rule is written only on this path.
        size = games[0].size;
        if (record_rule != nullptr) *record_rule = games[0].rule;
        for (const sgf::RecordMove& m : games[0].moves) moves.emplace_back(m.point.x, m.point.y);
    } else {
        size_t i = first;
        while (i < text.size()) {
            while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ';')) ++i;
            if (i >= text.size()) break;
            size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ';') ++end;
            const std::string word = text.substr(i, end - i);
            const size_t comma = word.find(',');
            const auto number = [](const std::string& s, int& v) {
                // At most three digits keeps the value within 999, so it cannot overflow; a sign
                // fails the digit test.
                if (s.empty() || s.size() > 3) return false;
                v = 0;
                for (const char c : s) {
                    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
                    v = v * 10 + (c - '0');
                }
                return true;
            };
            int x = 0, y = 0;
            // The npos test must come first, since npos + 1 wraps to 0. In "7,7,7" the second part
            // is "7,7", which is refused.
            if (comma == std::string::npos || !number(word.substr(0, comma), x) || !number(word.substr(comma + 1), y)) {
                error = "move " + std::to_string(moves.size() + 1) + " \"" + word + "\" is not a point x,y";
                return false;
            }
            moves.emplace_back(x, y);
            i = end;
        }
    }
    if (at >= 0) {
        // Checked before the resize, which would otherwise pad the list with 0,0 moves. Zero keeps
        // no moves; a negative value keeps them all.
        if (static_cast<size_t>(at) > moves.size()) {
            error = "the record has " + std::to_string(moves.size()) + " moves, not " + std::to_string(at);
            return false;
        }
        moves.resize(static_cast<size_t>(at));
    }
    position = position_after(size, moves);
    return valid_position(position, error);
}

}  // namespace quintet::solver
