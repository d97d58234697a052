#include "openings.h"

#include <charconv>
#include <cctype>

namespace quintet::selfplay {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The comma-separated whole numbers of a line (an optional minus sign, then digits).
bool read_numbers(std::string_view line, std::vector<int>& numbers, std::string& why) {
    numbers.clear();
    for (;;) {
        const size_t comma = line.find(',');
        const std::string_view word = trimmed(line.substr(0, comma));
        int v = 0;
        const char* end = word.data() + word.size();
        const auto [ptr, ec] = std::from_chars(word.data(), end, v);
        if (word.empty() || ec != std::errc{} || ptr != end) {
            // Built a piece at a time: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string(...).
            why = word.empty() ? "a number is missing" : "\"";
            if (!word.empty()) why.append(word).append("\" is not a whole number");
            return false;
        }
        numbers.push_back(v);
        if (comma == std::string_view::npos) return true;
        line.remove_prefix(comma + 1);
    }
}

bool parse_line(std::string_view line, int size, Opening& opening, std::string& why) {
    std::vector<int> numbers;
    if (!read_numbers(line, numbers, why)) return false;
    if (numbers.size() % 2 != 0) {
        why = "an odd count of numbers (offsets come in pairs dx,dy)";
        return false;
    }
    match::MatchBoard board = match::empty_board(size);
    const int centre = size / 2;
    opening.clear();
    for (size_t i = 0; i < numbers.size(); i += 2) {
        const int dx = numbers[i], dy = numbers[i + 1];
        const std::string offset = std::to_string(dx) + "," + std::to_string(dy);
        // Offsets are bounded before they are added, so no sum can overflow.
        if (dx < -size || dx > size || dy < -size || dy > size ||
            !match::is_empty_point(board, match::Point{centre + dx, centre + dy})) {
            const bool on_board = dx >= -centre && dx < size - centre && dy >= -centre && dy < size - centre;
            why = "stone " + std::to_string(i / 2 + 1) + " (" + offset + ") " +
                  (on_board ? "is on a point given before"
                            : "is off the " + std::to_string(size) + "x" + std::to_string(size) + " board");
            return false;
        }
        const match::Point p{centre + dx, centre + dy};
        match::place_stone(board, p);
        opening.push_back(p);
        if (match::makes_five(board, p)) {
            why = "stone " + std::to_string(i / 2 + 1) + " (" + offset + ") makes five in a row";
            return false;
        }
    }
    if (match::board_full(board)) {
        why = "the opening leaves no empty point";
        return false;
    }
    return true;
}

}  // namespace

bool parse_openings(std::string_view text, int size, std::vector<Opening>& openings, std::string& error) {
    openings.clear();
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        Opening opening;
        std::string why;
        if (!parse_line(line, size, opening, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        openings.push_back(std::move(opening));
    }
    if (openings.empty()) {
        error = "no opening in the file";
        return false;
    }
    return true;
}

}  // namespace quintet::selfplay
