#include "sgf.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace quintet::sgf {
namespace {

constexpr char OpeningComment[] = "opening";

char coordinate_letter(int v) { return static_cast<char>(v < 26 ? 'a' + v : 'A' + (v - 26)); }

int coordinate_value(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + (c - 'A');
    return -1;
}

// A property value with ']' and '\' escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == ']' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

void property(std::string& out, const char* name, const std::string& value) {
    out += name;
    out += '[';
    out += escaped(value);
    out += ']';
}

// A small reader of SGF's grammar: trees of nodes of properties.
struct Reader {
    const std::string& text;
    size_t at = 0;
    std::string error;

    void skip_space() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " at byte " + std::to_string(at);
        return false;
    }
    bool value(std::string& v) {
        if (at >= text.size() || text[at] != '[') return fail("expected [");
        ++at;
        v.clear();
        for (;;) {
            if (at >= text.size()) return fail("unterminated property value");
            char c = text[at++];
            if (c == ']') return true;
            if (c == '\\') {
                if (at >= text.size()) return fail("unterminated property value");
                c = text[at++];
                if (c == '\n') continue;  // a soft line break
            }
            v.push_back(c);
        }
    }
};

struct Property {
    std::string name;
    std::vector<std::string> values;
};
using Node = std::vector<Property>;

bool read_node(Reader& r, Node& node) {
    node.clear();
    for (;;) {
        r.skip_space();
        if (r.at >= r.text.size() || !std::isupper(static_cast<unsigned char>(r.text[r.at]))) return true;
        Property p;
        while (r.at < r.text.size() && std::isupper(static_cast<unsigned char>(r.text[r.at]))) p.name += r.text[r.at++];
        r.skip_space();
        while (r.at < r.text.size() && r.text[r.at] == '[') {
            std::string v;
            if (!r.value(v)) return false;
            p.values.push_back(v);
            r.skip_space();
        }
        if (p.values.empty()) return r.fail("property " + p.name + " without a value");
        node.push_back(std::move(p));
    }
}

// A game tree; its main line of nodes is appended to `line`, the other variations skipped.
bool read_tree(Reader& r, std::vector<Node>& line, bool main_line, int depth) {
    if (depth > 64) return r.fail("variations nested too deep");
    r.skip_space();
    if (r.at >= r.text.size() || r.text[r.at] != '(') return r.fail("expected (");
    ++r.at;
    bool any_node = false;
    for (;;) {
        r.skip_space();
        if (r.at >= r.text.size()) return r.fail("unterminated game tree");
        const char c = r.text[r.at];
        if (c == ';') {
            ++r.at;
            Node node;
            if (!read_node(r, node)) return false;
            if (main_line) line.push_back(std::move(node));
            any_node = true;
        } else if (c == '(') {
            if (!any_node) return r.fail("a variation before any node");
            bool first = true;
            while (r.at < r.text.size() && r.text[r.at] == '(') {
                if (!read_tree(r, line, main_line && first, depth + 1)) return false;
                first = false;
                r.skip_space();
            }
        } else if (c == ')') {
            ++r.at;
            return any_node || r.fail("an empty game tree");
        } else {
            return r.fail(std::string("unexpected character '") + c + "'");
        }
    }
}

const std::string* first_value(const Node& node, const char* name) {
    for (const Property& p : node) {
        if (p.name == name) return &p.values.front();
    }
    return nullptr;
}

// "xy", or "xy:xy" for the rectangle between two corners (setup stones only).
bool read_points(const std::string& v, bool rectangles, std::vector<match::Point>& out) {
    const auto point_at = [&](size_t at, match::Point& p) {
        p = match::Point{coordinate_value(v[at]), coordinate_value(v[at + 1])};
        return p.x >= 0 && p.y >= 0;
    };
    match::Point a, b;
    if (v.size() == 2 && point_at(0, a)) {
        out.push_back(a);
        return true;
    }
    if (!rectangles || v.size() != 5 || v[2] != ':' || !point_at(0, a) || !point_at(3, b)) return false;
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
        for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) out.push_back(match::Point{x, y});
    return true;
}

// The root's AB and AW stones, Black's and White's in turn, as the first moves.
bool read_setup(const Node& root, GameRecord& game, std::string& error) {
    std::vector<match::Point> stones[2];  // Black's, White's
    for (const Property& p : root) {
        if (p.name != "AB" && p.name != "AW") continue;
        for (const std::string& v : p.values) {
            if (!read_points(v, true, stones[p.name == "AB" ? 0 : 1])) {
                error = "setup stone " + p.name + "[" + v + "] is not a point";
                return false;
            }
        }
    }
    const size_t black = stones[0].size(), white = stones[1].size();
    if (black != white && black != white + 1) {
        error = "setup stones: " + std::to_string(black) + " black and " + std::to_string(white) +
                " white cannot be placed in turn from Black (as many of each, or one more black)";
        return false;
    }
    const char* to_move = black == white ? "B" : "W";
    if (const std::string* pl = first_value(root, "PL"); pl != nullptr && *pl != to_move) {
        error = "PL[" + *pl + "] does not follow from the setup stones, after which " +
                (black == white ? "Black" : "White") + " moves";
        return false;
    }
    for (size_t i = 0; i < black + white; ++i) {
        RecordMove m;
        m.point = stones[i % 2][i / 2];
        m.setup = true;
        game.moves.push_back(m);
    }
    return true;
}

bool game_from_line(const std::vector<Node>& line, GameRecord& game, std::string& error, const ReadOptions& options) {
    game = GameRecord{};
    if (line.empty()) return false;
    const Node& root = line.front();
    if (const std::string* gm = first_value(root, "GM"); gm != nullptr && *gm != "4") {
        error = "not a gomoku record (GM[" + *gm + "])";
        return false;
    }
    if (const std::string* sz = first_value(root, "SZ")) {
        const std::string& v = *sz;
        int size = 0;
        for (const char c : v) {
            if (c < '0' || c > '9' || size > 100) {
                size = 0;
                break;
            }
            size = size * 10 + (c - '0');
        }
        if (size < 6 || size > 30) {
            error = "board size SZ[" + v + "] is not 6 to 30";
            return false;
        }
        game.size = size;
    }
    if (const std::string* v = first_value(root, "PB")) game.black = *v;
    if (const std::string* v = first_value(root, "PW")) game.white = *v;
    if (const std::string* v = first_value(root, "RE")) game.result = *v;
    for (const auto& [name, value] :
         {std::pair{"DT", &game.date}, {"EV", &game.event}, {"GN", &game.game_name}, {"RU", &game.rule}})
        if (const std::string* v = first_value(root, name)) *value = *v;
    if (const std::string* v = first_value(root, "C")) game.result_text = *v;
    for (size_t n = 0; n < line.size(); ++n) {
        for (const Property& p : line[n]) {
            const bool setup = p.name == "AB" || p.name == "AW";
            if (!setup && p.name != "AE") continue;
            if (!options.setup_stones || !setup) {
                error = "setup stones (" + p.name + ") are not supported; list the stones as moves";
                return false;
            }
            if (n > 0) {
                error = "setup stones (" + p.name + ") after the root are not supported";
                return false;
            }
        }
    }
    if (options.setup_stones && !read_setup(root, game, error)) return false;
    const size_t setup = game.moves.size();
    for (const Node& node : line) {
        for (const Property& p : node) {
            if (p.name != "B" && p.name != "W") continue;
            const bool black = p.name == "B";
            const size_t number = game.moves.size() - setup + 1;
            if (black != (game.moves.size() % 2 == 0)) {
                error = "move " + std::to_string(number) + " is not by the side to move";
                return false;
            }
            const std::string& v = p.values.front();
            RecordMove m;
            std::vector<match::Point> point;
            if (!read_points(v, false, point)) {
                error = "move " + std::to_string(number) + " [" + v + "] is not a point";
                return false;
            }
            m.point = point.front();
            if (const std::string* c = first_value(node, "C")) {
                m.comment = *c;
                m.opening = c->rfind(OpeningComment, 0) == 0;
            }
            for (const Property& q : node)
                if (q.name != "B" && q.name != "W" && q.name != "C") m.markup.push_back(Markup{q.name, q.values});
            game.moves.push_back(m);
        }
    }
    match::MatchBoard board;
    return replay(game, board, error);
}

}  // namespace

std::string write_game(const GameRecord& game) {
    std::string out = "(;";
    property(out, "FF", "4");
    property(out, "GM", "4");
    property(out, "CA", "UTF-8");
    property(out, "SZ", std::to_string(game.size));
    property(out, "PB", game.black);
    property(out, "PW", game.white);
    if (!game.result.empty()) property(out, "RE", game.result);
    for (const auto& [name, value] :
         {std::pair{"DT", &game.date}, {"EV", &game.event}, {"GN", &game.game_name}, {"RU", &game.rule}})
        if (!value->empty()) property(out, name, *value);
    if (!game.result_text.empty()) property(out, "C", game.result_text);
    size_t setup = 0;
    while (setup < game.moves.size() && game.moves[setup].setup) ++setup;
    for (const char* colour : {"AB", "AW"}) {
        if (setup == 0 || (colour[1] == 'W' && setup == 1)) continue;
        out += colour;
        for (size_t i = colour[1] == 'B' ? 0 : 1; i < setup; i += 2) {
            out += '[';
            out += coordinate_letter(game.moves[i].point.x);
            out += coordinate_letter(game.moves[i].point.y);
            out += ']';
        }
    }
    for (size_t i = setup; i < game.moves.size(); ++i) {
        const RecordMove& m = game.moves[i];
        out += i % 2 == 0 ? "\n;B[" : "\n;W[";
        out += coordinate_letter(m.point.x);
        out += coordinate_letter(m.point.y);
        out += ']';
        const std::string comment = m.opening && m.comment.rfind(OpeningComment, 0) != 0
                                        ? std::string(OpeningComment) + (m.comment.empty() ? "" : " " + m.comment)
                                        : m.comment;
        if (!comment.empty()) property(out, "C", comment);
        for (const Markup& p : m.markup) {
            out += p.name;
            for (const std::string& v : p.values) {
                out += '[';
                out += escaped(v);
                out += ']';
            }
        }
    }
    out += ")\n";
    return out;
}

bool read_games(const std::string& text, std::vector<GameRecord>& games, std::string& error,
                const ReadOptions& options) {
    games.clear();
    error.clear();
    Reader r{text, 0, {}};
    for (;;) {
        r.skip_space();
        if (r.at >= text.size()) break;
        std::vector<Node> line;
        if (!read_tree(r, line, true, 0)) {
            error = r.error;
            return false;
        }
        GameRecord game;
        if (!game_from_line(line, game, error, options)) {
            error = "game " + std::to_string(games.size() + 1) + ": " + error;
            return false;
        }
        games.push_back(std::move(game));
    }
    if (games.empty()) {
        error = "no game in the text";
        return false;
    }
    return true;
}

bool replay(const GameRecord& game, match::MatchBoard& board, std::string& error) {
    if (game.size < 6 || game.size > 30) {
        error = "board size " + std::to_string(game.size) + " is not 6 to 30";
        return false;
    }
    board = match::empty_board(game.size);
    size_t setup = 0;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const RecordMove& m = game.moves[i];
        if (m.setup && setup != i) {
            error = "setup stone " + match::point_text(m.point) + " after the first move";
            return false;
        }
        if (!match::is_empty_point(board, m.point)) {
            error = (m.setup ? "setup stone" : "move " + std::to_string(i - setup + 1)) + " (" +
                    match::point_text(m.point) + ") is off the board or on a stone";
            return false;
        }
        if (m.setup) ++setup;
        match::place_stone(board, m.point);
    }
    return true;
}

}  // namespace quintet::sgf
