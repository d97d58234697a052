#include "board_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quintet::pictures {
namespace {

using match::Point;

constexpr double Cell = 36;  // grid spacing in px
constexpr double StoneRadius = 0.46 * Cell;
constexpr double Margin = 1.5 * Cell;  // grid to the picture's edge: the wood's rim and the labels
constexpr double TitleHeight = 88;
constexpr double MinWidth = 520;  // room for the title on small boards

std::string xml_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

struct Layout {
    int size;
    double width, height;
    double grid_x, grid_y;  // where point 0,0 is drawn
    double at_x(int x) const { return grid_x + x * Cell; }
    double at_y(int y) const { return grid_y + y * Cell; }
};

Layout layout_for(int size) {
    Layout l{};
    l.size = size;
    const double board = (size - 1) * Cell + 2 * Margin;
    l.width = std::max(board, MinWidth);
    l.height = TitleHeight + board;
    l.grid_x = (l.width - board) / 2 + Margin;
    l.grid_y = TitleHeight + Margin;
    return l;
}

// A small stone and a line of text: who plays which colour.
void player_line(std::string& out, double y, bool black, const std::string& name) {
    out += "<circle cx=\"24\" cy=\"" + number(y - 5) + "\" r=\"8\" fill=\"" + (black ? "#1b1b1b" : "#fafafa") +
           "\" stroke=\"#1b1b1b\" stroke-width=\"1.2\"/>\n";
    out += "<text x=\"40\" y=\"" + number(y) + "\" font-size=\"16\">" + (black ? "Black: " : "White: ") +
           xml_text(name.empty() ? "?" : name) + "</text>\n";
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
    const Layout l = layout_for(size);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(l.width) + "\" height=\"" + number(l.height) +
           "\" viewBox=\"0 0 " + number(l.width) + " " + number(l.height) +
           "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
    out += "<title>" +
           xml_text((game.black.empty() ? "?" : game.black) + " (Black) vs " + (game.white.empty() ? "?" : game.white) +
                    " (White): " + result_line(game)) +
           "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#f4efe4\"/>\n";
    player_line(out, 26, true, game.black);
    player_line(out, 50, false, game.white);
    out += "<text x=\"16\" y=\"76\" font-size=\"15\" fill=\"#444\">" + xml_text(result_line(game)) + "</text>\n";
    board_and_grid(out, l);

    // The stones, then the five's line over them, then the numbers over both.
    match::MatchBoard board;
    std::string ignored;
    const bool playable = sgf::replay(game, board, ignored);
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
    if (playable && !game.moves.empty()) {
        const std::vector<Point> five = match::five_through(board, game.moves.back().point);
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
               (last    ? (black ? "#ff7a7a" : "#d01f24")
                : black ? "#f2f2f2"
                        : "#1b1b1b") +
               "\">" + n + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace quintet::pictures
