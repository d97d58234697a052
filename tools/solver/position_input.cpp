#include "position_input.h"

#include <cctype>

#include "sgf.h"

namespace quintet::solver {

bool read_position(const std::string& raw, int list_size, int at, SolvePosition& position, std::string& error) {
    const std::string text = sgf::without_byte_order_mark(raw);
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
        size = games[0].size;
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
                if (s.empty() || s.size() > 3) return false;
                v = 0;
                for (const char c : s) {
                    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
                    v = v * 10 + (c - '0');
                }
                return true;
            };
            int x = 0, y = 0;
            if (comma == std::string::npos || !number(word.substr(0, comma), x) || !number(word.substr(comma + 1), y)) {
                error = "move " + std::to_string(moves.size() + 1) + " \"" + word + "\" is not a point x,y";
                return false;
            }
            moves.emplace_back(x, y);
            i = end;
        }
    }
    if (at >= 0) {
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
