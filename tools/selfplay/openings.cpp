/*
 * Turns the text of an openings file into lists of points, and works out how a list looks when the
 * board is turned or mirrored. parse_openings cuts the text into lines and parse_line picks the
 * notation by the first character. Both notations end in place_opening, which plays the stones on
 * a board, so the rule checks sit in one place; a coordinate that a parser cannot use reaches it
 * as -1. transformed maps one opening, and distinct_symmetries compares its images to drop
 * repeats.
 */
#include "openings.h"

#include <cctype>
#include <array>
#include <charconv>

namespace quintet::selfplay {
namespace {

// The casts matter: isspace is undefined for a negative char other than EOF. A '\r' before the
// line's end is trimmed too, so CRLF files read the same.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The text in double quotes, built a piece at a time: GCC 12 warns falsely (-Wrestrict) on
// "\"" + std::string(...) and on assigning "\"" where these functions are inlined.
std::string in_quotes(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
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
        // from_chars stops at the x of "3x", which ptr != end catches; ec catches a value too
        // large for int. "1,2," ends in an empty word, so it is a missing number.
        if (word.empty() || ec != std::errc{} || ptr != end) {
            why = word.empty() ? std::string("a number is missing") : in_quotes(word) + " is not a whole number";
            return false;
        }
        numbers.push_back(v);
        if (comma == std::string_view::npos) return true;
        line.remove_prefix(comma + 1);
    }
}

// Places the stones in turn, refusing a point off the board or given twice, a win or a
// forbidden point under the rule and a full board; `names` say each stone as the line wrote it.
bool place_opening(const std::vector<std::array<int, 2>>& points, const std::vector<std::string>& names, int size,
                   Rule rule, Opening& opening, std::string& why) {
    match::MatchBoard board = match::empty_board(size);
    opening.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        const std::string stone = "stone " + std::to_string(i + 1) + " (" + names[i] + ") ";
        const bool on_board = x >= 0 && x < size && y >= 0 && y < size;
        // is_empty_point is asked only about points on the board: the -1 that the parsers pass for
        // an unusable coordinate stops at on_board.
        if (!on_board || !match::is_empty_point(board, match::Point{x, y})) {
            why = stone + (on_board ? "is on a point given before"
                                    : "is off the " + std::to_string(size) + "x" + std::to_string(size) + " board");
            return false;
        }
        const match::Point p{x, y};
        // Each stone is judged on the position left by those before it, so a point counts as
        // forbidden, or as a win, at the moment it is played.
        const match::Verdict verdict = match::play_refereed(board, rule, p);
        opening.push_back(p);
        if (verdict.forbidden != Forbidden::None) {
            why = stone;
            why.append("is on a forbidden point (").append(forbidden_name(verdict.forbidden)).append(")");
            return false;
        }
        if (!verdict.line.empty()) {
            why = stone + "makes five in a row";
            return false;
        }
    }
    if (match::board_full(board)) {
        why = "the opening leaves no empty point";
        return false;
    }
    return true;
}

bool parse_offsets(std::string_view line, int size, Rule rule, Opening& opening, std::string& why) {
    std::vector<int> numbers;
    if (!read_numbers(line, numbers, why)) return false;
    if (numbers.size() % 2 != 0) {
        why = "an odd count of numbers (offsets come in pairs dx,dy)";
        return false;
    }
    // On a 15x15 board the centre is 7, so "0,0,1,-1" gives (7,7) and (8,6), the second stone up
    // and to the right.
    const int centre = size / 2;
    std::vector<std::array<int, 2>> points;
    std::vector<std::string> names;
    for (size_t i = 0; i < numbers.size(); i += 2) {
        const int dx = numbers[i], dy = numbers[i + 1];
        // Offsets are bounded before they are added, so no sum can overflow.
        const bool near = dx >= -size && dx <= size && dy >= -size && dy <= size;
        points.push_back({near ? centre + dx : -1, near ? centre + dy : -1});
        names.push_back(std::to_string(dx) + "," + std::to_string(dy));
    }
    return place_opening(points, names, size, rule, opening, why);
}

// "h8i9j10", "h8 i9 j10" or "h8,i9": a letter from a, then a row from 1 at the bottom.
bool parse_letters(std::string_view line, int size, Rule rule, Opening& opening, std::string& why) {
    std::vector<std::array<int, 2>> points;
    std::vector<std::string> names;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (letter < 'a' || letter > 'z') {
            why = in_quotes(std::string_view(&c, 1)) + " is not a column letter";
            return false;
        }
        // At most three digits are taken, so the row cannot overflow an int. In "h1234" the 4
        // starts a new stone and is refused as a column letter.
        size_t end = i + 1;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) && end - i <= 3) ++end;
        const std::string_view name = line.substr(i, end - i);
        int row = 0;
        if (end == i + 1 || std::from_chars(name.data() + 1, name.data() + name.size(), row).ec != std::errc{}) {
            why = in_quotes(name) + " has no row number";
            return false;
        }
        // Rows count from the bottom while y grows downwards: on a 15x15 board h8 is x = 7, y = 15
        // - 8 = 7, and row 16 gives -1, off the board. No letter is skipped, so i is x = 8.
        points.push_back({letter - 'a', row >= 1 ? size - row : -1});
        names.emplace_back(name);
        i = end;
    }
    return place_opening(points, names, size, rule, opening, why);
}

bool parse_line(std::string_view line, int size, Rule rule, Opening& opening, std::string& why) {
    // front() needs a line that is not empty; parse_openings skips empty ones before it calls
    // this.
    if (std::isalpha(static_cast<unsigned char>(line.front()))) return parse_letters(line, size, rule, opening, why);
    return parse_offsets(line, size, rule, opening, why);
}

}  // namespace

bool parse_openings(std::string_view text, int size, std::vector<Opening>& openings, std::string& error, Rule rule) {
    openings.clear();
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank lines and comments are counted too, so a message gives the line's place in the
        // file. When a line is refused, `openings` keeps those read before it.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        Opening opening;
        std::string why;
        if (!parse_line(line, size, rule, opening, why)) {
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

Opening transformed(const Opening& opening, int size, int symmetry) {
    // Doubled coordinates about the board's centre, which is a point only on odd boards.
    Opening out;
    for (const match::Point p : opening) {
        // On a 15x15 board (8,6) becomes (2,-2); symmetry 1 makes that (2,2), which maps back to
        // (8,8). u and v have the parity of size - 1, so the halving below is exact.
        const int u = 2 * p.x - (size - 1), v = 2 * p.y - (size - 1);
        int a = u, b = v;
        switch (symmetry) {
            case 1: a = -v, b = u; break;
            case 2: a = -u, b = -v; break;
            case 3: a = v, b = -u; break;
            case 4: a = -u, b = v; break;
            case 5: a = u, b = -v; break;
            case 6: a = v, b = u; break;
            case 7: a = -v, b = -u; break;
            default: break;
        }
        out.push_back(match::Point{(a + size - 1) / 2, (b + size - 1) / 2});
    }
    return out;
}

const char* symmetry_name(int symmetry) {
    // The order is that of the switch in transformed; the two must change together.
    static const char* const names[Symmetries] = {"as given",
                                                  "turned 90",
                                                  "turned 180",
                                                  "turned 270",
                                                  "mirrored left-right",
                                                  "mirrored top-bottom",
                                                  "mirrored on the diagonal",
                                                  "mirrored on the other diagonal"};
    return symmetry >= 0 && symmetry < Symmetries ? names[symmetry] : "?";
}

std::vector<int> distinct_symmetries(const Opening& opening, int size) {
    std::vector<int> kept;
    std::vector<Opening> images;
    for (int s = 0; s < Symmetries; ++s) {
        // Stones are compared in order, so images with the same points in another order stay
        // apart. A lone stone one step right of the centre of a 15x15 board keeps 0 to 3, since
        // its mirrorings repeat the turns; an empty opening keeps only 0.
        const Opening image = transformed(opening, size, s);
        bool seen = false;
        for (const Opening& other : images) {
            bool same = true;
            for (size_t i = 0; i < image.size() && same; ++i)
                same = image[i].x == other[i].x && image[i].y == other[i].y;
            seen = seen || same;
        }
        if (seen) continue;
        images.push_back(image);
        kept.push_back(s);
    }
    return kept;
}

}  // namespace quintet::selfplay
