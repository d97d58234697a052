#include "board_svg.h"

#include "match_rules.h"
#include "svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quintet::pictures {
namespace {

using match::Point;

constexpr double Cell = 36;  // grid spacing in px
constexpr double StoneRadius = 0.46 * Cell;
constexpr double Margin = 1.5 * Cell;  // grid to the picture's edge: the wood's rim and the labels
constexpr double TitleHeight = 88;     // with one line of result text; each more adds a ResultStep
constexpr double ResultStep = 19;
constexpr double MinWidth = 520;  // room for the title on small boards
constexpr double NameFont = 16, ResultFont = 15;
constexpr double NameX = 40, ResultX = 16, RightMargin = 16;
// An advance a character may take in the sans-serif fonts asked for, in font sizes: more than
// the average of DejaVu Sans or Verdana, so that text cut to it fits.
constexpr double CharWidth = 0.62;

struct Layout {
    int size;
    int result_lines;
    double width, height;
    double grid_x, grid_y;  // where point 0,0 is drawn
    double at_x(int x) const { return grid_x + x * Cell; }
    double at_y(int y) const { return grid_y + y * Cell; }
};

double picture_width(int size) { return std::max((size - 1) * Cell + 2 * Margin, MinWidth); }

Layout layout_for(int size, int result_lines) {
    Layout l{};
    l.size = size;
    l.result_lines = result_lines;
    const double board = (size - 1) * Cell + 2 * Margin;
    const double title = TitleHeight + ResultStep * (result_lines - 1);
    l.width = picture_width(size);
    l.height = title + board;
    l.grid_x = (l.width - board) / 2 + Margin;
    l.grid_y = title + Margin;
    return l;
}

// The characters of a UTF-8 text: where each starts.
std::vector<size_t> character_starts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// The characters that fit in `width` px at `font` px.
size_t characters_in(double width, double font) {
    return static_cast<size_t>(std::max(1.0, width / (CharWidth * font)));
}

// The text, or when it has more than `fit` characters, its start and its end with an ellipsis
// between: a long name keeps what tells it apart, its kind and its version.
std::string shortened(const std::string& text, size_t fit) {
    const std::vector<size_t> starts = character_starts(text);
    if (starts.size() <= fit) return text;
    const size_t keep = fit > 1 ? fit - 1 : 0, head = (keep + 1) / 2, tail = keep - head;
    const size_t end = tail == 0 ? text.size() : starts[starts.size() - tail];
    return text.substr(0, starts[head]) + "\u2026" + text.substr(end);
}

// The text in lines of at most `fit` characters, broken at spaces (a longer word is cut).
std::vector<std::string> wrapped(const std::string& text, size_t fit) {
    std::vector<std::string> lines;
    std::string line;
    size_t line_chars = 0;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        std::vector<size_t> starts = character_starts(word);
        while (starts.size() > fit) {  // a word longer than a line
            if (!line.empty()) lines.push_back(std::move(line));
            lines.push_back(word.substr(0, starts[fit]));
            word.erase(0, starts[fit]);
            starts = character_starts(word);
            line.clear();
            line_chars = 0;
        }
        if (line_chars > 0 && line_chars + 1 + starts.size() > fit) {
            lines.push_back(std::move(line));
            line.clear();
            line_chars = 0;
        }
        if (line_chars > 0) {
            line += ' ';
            ++line_chars;
        }
        line += word;
        line_chars += starts.size();
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

// A small stone and a line of text: who plays which colour, the name shortened to fit.
void player_line(std::string& out, const Layout& l, double y, bool black, const std::string& name) {
    out += "<circle cx=\"24\" cy=\"" + number(y - 5) + "\" r=\"8\" fill=\"" + (black ? "#1b1b1b" : "#fafafa") +
           "\" stroke=\"#1b1b1b\" stroke-width=\"1.2\"/>\n";
    const std::string label = black ? "Black: " : "White: ";
    const size_t fit = characters_in(l.width - NameX - RightMargin, NameFont) - label.size();
    out += "<text class=\"player\" x=\"" + number(NameX) + "\" y=\"" + number(y) + "\" font-size=\"" +
           number(NameFont) + "\">" + label + xml_text(shortened(name.empty() ? "?" : name, fit)) + "</text>\n";
}

std::vector<std::string> result_lines(const std::string& text, int size) {
    return wrapped(text, characters_in(picture_width(size) - ResultX - RightMargin, ResultFont));
}

std::string result_line(const sgf::GameRecord& game) {
    std::string text = game.result_text.empty() ? (game.result.empty() ? "unfinished" : game.result) : game.result_text;
    text += ", " + std::to_string(game.moves.size()) + (game.moves.size() == 1 ? " stone" : " stones");
    const auto opening = static_cast<size_t>(
        std::count_if(game.moves.begin(), game.moves.end(), [](const sgf::RecordMove& m) { return m.opening; }));
    if (opening == 1) text += " (stone 1: opening)";
    if (opening > 1) text += " (stones 1-" + std::to_string(opening) + ": opening)";
    return text;
}

void board_and_grid(std::string& out, const Layout& l) {
    const double rim = 0.62 * Cell;
    const double far = (l.size - 1) * Cell;
    out += "<rect x=\"" + number(l.grid_x - rim) + "\" y=\"" + number(l.grid_y - rim) + "\" width=\"" +
           number(far + 2 * rim) + "\" height=\"" + number(far + 2 * rim) +
           "\" rx=\"6\" fill=\"#dcb35c\" stroke=\"#8a6a2c\" stroke-width=\"1.5\"/>\n";
    out += "<g class=\"grid\" stroke=\"#3a2c10\" stroke-width=\"1\">\n";
    for (int i = 0; i < l.size; ++i) {
        out += "<line x1=\"" + number(l.at_x(i)) + "\" y1=\"" + number(l.at_y(0)) + "\" x2=\"" + number(l.at_x(i)) +
               "\" y2=\"" + number(l.at_y(l.size - 1)) + "\"/>\n";
        out += "<line x1=\"" + number(l.at_x(0)) + "\" y1=\"" + number(l.at_y(i)) + "\" x2=\"" +
               number(l.at_x(l.size - 1)) + "\" y2=\"" + number(l.at_y(i)) + "\"/>\n";
    }
    out += "</g>\n";
    // Star points help the eye find the centre, and on the big boards the fourth lines.
    const std::vector<int> stars =
        l.size >= 13 ? std::vector<int>{3, l.size / 2, l.size - 4} : std::vector<int>{l.size / 2};
    for (const int x : stars)
        for (const int y : stars)
            out += "<circle cx=\"" + number(l.at_x(x)) + "\" cy=\"" + number(l.at_y(y)) +
                   "\" r=\"3\" fill=\"#3a2c10\"/>\n";
    // Coordinates on all four sides, from 0 as the protocol counts.
    out += "<g font-size=\"13\" fill=\"#333\" text-anchor=\"middle\">\n";
    const double label = 1.0 * Cell;
    for (int i = 0; i < l.size; ++i) {
        const std::string n = std::to_string(i);
        out += "<text x=\"" + number(l.at_x(i)) + "\" y=\"" + number(l.grid_y - label + 4) + "\">" + n + "</text>";
        out += "<text x=\"" + number(l.at_x(i)) + "\" y=\"" + number(l.at_y(l.size - 1) + label + 4) + "\">" + n +
               "</text>";
        out += "<text x=\"" + number(l.grid_x - label) + "\" y=\"" + number(l.at_y(i) + 4.5) + "\">" + n + "</text>";
        out += "<text x=\"" + number(l.at_x(l.size - 1) + label) + "\" y=\"" + number(l.at_y(i) + 4.5) + "\">" + n +
               "</text>\n";
    }
    out += "</g>\n";
}

}  // namespace

std::string board_svg(const sgf::GameRecord& game) {
    const int size = std::clamp(game.size, 2, 64);
    const std::string result = result_line(game);
    const std::vector<std::string> results = result_lines(result, size);
    const Layout l = layout_for(size, static_cast<int>(results.size()));
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(l.width) + "\" height=\"" + number(l.height) +
           "\" viewBox=\"0 0 " + number(l.width) + " " + number(l.height) +
           "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
    // The document's title (a tooltip, not drawn) keeps the names and the result whole.
    out += "<title>" +
           xml_text((game.black.empty() ? "?" : game.black) + " (Black) vs " + (game.white.empty() ? "?" : game.white) +
                    " (White): " + result) +
           "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#f4efe4\"/>\n";
    player_line(out, l, 26, true, game.black);
    player_line(out, l, 50, false, game.white);
    for (size_t i = 0; i < results.size(); ++i)
        out += "<text class=\"result\" x=\"" + number(ResultX) + "\" y=\"" + number(76 + ResultStep * i) +
               "\" font-size=\"" + number(ResultFont) + "\" fill=\"#444\">" + xml_text(results[i]) + "</text>\n";
    board_and_grid(out, l);

    // The stones, then the five's line (or the cross on a forbidden last move) over them, then
    // the numbers over both. The record's rule says what won; freestyle when it names none.
    // The rule is read as the browser board reads a record's RU (any case, or the number).
    match::MatchBoard board;
    std::string ignored;
    const bool playable = sgf::replay(game, board, ignored);
    Rule rule = Rule::Freestyle;
    match::rule_from_record(game.rule, rule);
    // The last stone as the referee judged it: on a point forbidden to Black (the move that
    // lost), or making the winning line.
    const match::Outcome outcome = playable ? match::judge_last_stone(board, rule) : match::Outcome{};
    const bool forbidden_last = outcome.forbidden != Forbidden::None;
    out += "<g stroke-width=\"1.2\">\n";
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const Point p = game.moves[i].point;
        const bool black = i % 2 == 0;
        const bool last = i + 1 == game.moves.size();
        out += "<circle class=\"stone " + std::string(black ? "black" : "white") + "\" cx=\"" + number(l.at_x(p.x)) +
               "\" cy=\"" + number(l.at_y(p.y)) + "\" r=\"" + number(StoneRadius) + "\" fill=\"" +
               (black ? "#1b1b1b" : "#fafafa") + "\" stroke=\"" +
               (last    ? "#e0262b"
                : black ? "#000"
                        : "#555") +
               "\"" + (last ? " stroke-width=\"3\"" : "") + "/>\n";
    }
    out += "</g>\n";
    if (forbidden_last) {
        const Point p = game.moves.back().point;
        const double arm = 0.3 * Cell;
        out += "<path class=\"forbidden\" d=\"M" + number(l.at_x(p.x) - arm) + " " + number(l.at_y(p.y) - arm) + "L" +
               number(l.at_x(p.x) + arm) + " " + number(l.at_y(p.y) + arm) + "M" + number(l.at_x(p.x) + arm) + " " +
               number(l.at_y(p.y) - arm) + "L" + number(l.at_x(p.x) - arm) + " " + number(l.at_y(p.y) + arm) +
               "\" stroke=\"#ff3b3b\" stroke-width=\"3.5\" stroke-linecap=\"round\"/>\n";
    } else {
        const std::vector<Point>& five = outcome.line;
        if (!five.empty()) {
            // From end to end of the line, a little past the outer stones' centres.
            const Point a = five.front(), b = five.back();
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length = std::max(std::abs(dx), std::abs(dy));
            const double over = 0.3 / length;
            out += "<line class=\"five\" x1=\"" + number(l.at_x(a.x) - dx * over * Cell) + "\" y1=\"" +
                   number(l.at_y(a.y) - dy * over * Cell) + "\" x2=\"" + number(l.at_x(b.x) + dx * over * Cell) +
                   "\" y2=\"" + number(l.at_y(b.y) + dy * over * Cell) +
                   "\" stroke=\"#e0262b\" stroke-opacity=\"0.75\" stroke-width=\"5\" stroke-linecap=\"round\"/>\n";
        }
    }
    out += "<g text-anchor=\"middle\" font-weight=\"bold\">\n";
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const Point p = game.moves[i].point;
        const bool black = i % 2 == 0;
        const bool last = i + 1 == game.moves.size();
        const std::string n = std::to_string(i + 1);
        const double font = n.size() <= 2 ? 15 : 12;
        out += "<text class=\"number\" x=\"" + number(l.at_x(p.x)) + "\" y=\"" + number(l.at_y(p.y) + font * 0.36) +
               "\" font-size=\"" + number(font) + "\" fill=\"" +
               (last && forbidden_last ? "#ffffff"  // over the red cross
                : last                 ? (black ? "#ff7a7a" : "#d01f24")
                : black                ? "#f2f2f2"
                                       : "#1b1b1b") +
               "\">" + n + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace quintet::pictures
