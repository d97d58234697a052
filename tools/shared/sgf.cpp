/*
 * Turns SGF text into game records and back. Reading parses a game tree into a flat list of nodes,
 * parents first, then builds a record from it: setup stones, main line and, if asked for,
 * variations, with the stones replayed on a board to catch one that is off it or on another.
 * Writing rebuilds the tree from the record. Both directions number positions alike: 0 is the
 * empty board, then comes one per main line move, then one per variation move. A move's colour is
 * worked out from the number of stones before it, setup stones included.
 */
#include "sgf.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace quintet::sgf {
namespace {

constexpr char OpeningComment[] = "opening";

// Lower case covers 0 to 25 and upper case goes on from 26, so the last line of a 30-point board,
// 29, is 'D'.
char coordinate_letter(int v) { return static_cast<char>(v < 26 ? 'a' + v : 'A' + (v - 26)); }

int coordinate_value(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + (c - 'A');
    // The callers take a negative value as "not a point".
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
    // Only the value is escaped; the name goes out as it stands.
    out += escaped(value);
    out += ']';
}

// A small reader of SGF's grammar: trees of nodes of properties.
struct Reader {
    // A reference, so the text must outlive the reader.
    const std::string& text;
    size_t at = 0;
    std::string error;

    void skip_space() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool fail(const std::string& why) {
        // The first reason is kept, with the byte where it arose, even if a caller fails again on
        // the way out.
        if (error.empty()) error = why + " at byte " + std::to_string(at);
        return false;
    }
    // Expects to stand on '[' and leaves `at` just past the closing ']'.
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
                // The character after a backslash is taken as it is, so an escaped ']' does not
                // end the value. This undoes what escaped() adds.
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
        // Anything but a capital ends the node and is left for read_tree to judge. A bare ";" is
        // therefore a valid node with no properties.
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
        // Ensures that a stored property has at least one value, which first_value and node_move
        // rely on when they call front().
        if (p.values.empty()) return r.fail("property " + p.name + " without a value");
        node.push_back(std::move(p));
    }
}

// A game tree's nodes, each after its parent (nodes[0] is the root, whose parent is
// NoParent); a node's first child is the main line's.
constexpr size_t NoParent = static_cast<size_t>(-1);
struct TreeNode {
    Node node;
    size_t parent = NoParent;
};

// Branches nest once for every position on a line where the game tree branches, and a
// line is at most a board's worth of moves: deeper than that is not a game.
constexpr int MaxNesting = 1000;

// A game tree (or a variation, after `parent`), its nodes appended to `nodes`.
bool read_tree(Reader& r, std::vector<TreeNode>& nodes, size_t parent, int depth) {
    // read_tree calls itself for each nested branch, so this also bounds the stack that a text
    // full of "(" can use.
    if (depth > MaxNesting) return r.fail("variations nested too deep");
    r.skip_space();
    if (r.at >= r.text.size() || r.text[r.at] != '(') return r.fail("expected (");
    ++r.at;
    bool any_node = false;
    // The node that the next one follows: at first the node this branch hangs from, later the
    // latest node read at this level.
    size_t last = parent;
    for (;;) {
        r.skip_space();
        if (r.at >= r.text.size()) return r.fail("unterminated game tree");
        const char c = r.text[r.at];
        if (c == ';') {
            ++r.at;
            TreeNode entry;
            if (!read_node(r, entry.node)) return false;
            entry.parent = last;
            // Taken before the push, the size is the index the new node is about to get.
            last = nodes.size();
            nodes.push_back(std::move(entry));
            any_node = true;
        } else if (c == '(') {
            if (!any_node) return r.fail("a variation before any node");
            while (r.at < r.text.size() && r.text[r.at] == '(') {
                // Sibling branches all get the same `last`, since a nested call changes only its
                // own copy; that makes them children of one node.
                if (!read_tree(r, nodes, last, depth + 1)) return false;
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

// The main line: the root, then each node's first child.
std::vector<size_t> main_line(const std::vector<TreeNode>& nodes) {
    // One forward pass is enough because a child comes after its parent. In (;(;a)(;b)) the nodes
    // are 0, 1 and 2, the last two with parent 0: node 1 joins the line, and node 2 no longer
    // matches because the line now ends in 1.
    std::vector<size_t> line;
    if (nodes.empty()) return line;
    line.push_back(0);
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].parent == line.back()) line.push_back(i);
    return line;
}

// The result points into the node and is valid only as long as the node is unchanged; nullptr
// means the property is absent. If a name occurs twice, the first one counts.
const std::string* first_value(const Node& node, const char* name) {
    for (const Property& p : node) {
        if (p.name == name) return &p.values.front();
    }
    return nullptr;
}

// "xy", or "xy:xy" for the rectangle between two corners (setup stones only).
bool read_points(const std::string& v, bool rectangles, std::vector<match::Point>& out) {
    // Reads two characters without a range check, so the length of v has to be tested before it is
    // called.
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
    // The corners may come in either order: "cb:aa" covers x 0 to 2 and y 0 to 1, six points.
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
    // A record holds stones in alternating order, so only counts that alternate from Black can be
    // turned into moves: 3 and 3, or 3 and 2.
    if (black != white && black != white + 1) {
        error = "setup stones: " + std::to_string(black) + " black and " + std::to_string(white) +
                " white cannot be placed in turn from Black (as many of each, or one more black)";
        return false;
    }
    const char* to_move = black == white ? "B" : "W";
    // The side to move is derived from the stone count, so a PL that says otherwise could not be
    // represented.
    if (const std::string* pl = first_value(root, "PL"); pl != nullptr && *pl != to_move) {
        error = "PL[" + *pl + "] does not follow from the setup stones, after which " +
                (black == white ? "Black" : "White") + " moves";
        return false;
    }
    for (size_t i = 0; i < black + white; ++i) {
        RecordMove m;
        // Interleaves the two lists: i = 0, 1, 2 takes Black's first, White's first, Black's
        // second.
        m.point = stones[i % 2][i / 2];
        m.setup = true;
        game.moves.push_back(m);
    }
    return true;
}

// "90.5" seconds as 90500 ms; 0 for what is not such a number.
int64_t milliseconds(const std::string& seconds) {
    int64_t whole = 0, part = 0;
    size_t at = 0, digits = 0;
    // Nine digits at most keep the number far from overflow; a tenth stays unread and makes the
    // final test return 0.
    for (; at < seconds.size() && std::isdigit(static_cast<unsigned char>(seconds[at])) && at < 9; ++at)
        whole = whole * 10 + (seconds[at] - '0');
    if (at == 0) return 0;
    if (at < seconds.size() && seconds[at] == '.') {
        for (++at; at < seconds.size() && std::isdigit(static_cast<unsigned char>(seconds[at])) && digits < 3;
             ++at, ++digits)
            part = part * 10 + (seconds[at] - '0');
        if (digits == 0) return 0;
        // Pads the fraction to three digits: "1.5" has part 5, which becomes 500. A fourth decimal
        // is left unread and turns the whole result into 0.
        for (; digits < 3; ++digits) part *= 10;
    }
    return at == seconds.size() ? whole * 1000 + part : 0;
}

// The move of a B or W property of `node`, with the node's comment and markup; false, with
// a reason naming the move as `what`, when it is not a point or not of the colour to move.
bool node_move(const Node& node, const Property& p, bool black_to_move, const std::string& what, RecordMove& m,
               std::string& error) {
    // Expects p to be a B or W property, as its callers ensure; another name would count as
    // White's.
    if ((p.name == "B") != black_to_move) {
        error = what + " is not by the side to move";
        return false;
    }
    const std::string& v = p.values.front();
    std::vector<match::Point> point;
    if (!read_points(v, false, point)) {
        error = what + " [" + v + "] is not a point";
        return false;
    }
    m = RecordMove{};
    m.point = point.front();
    if (const std::string* c = first_value(node, "C")) {
        m.comment = *c;
        // A comment that starts with this word marks an opening move; write_move puts the word
        // back when the comment lacks it.
        m.opening = c->rfind(OpeningComment, 0) == 0;
    }
    // Properties not understood here are kept with their values, so that writing the record gives
    // them back.
    for (const Property& q : node)
        if (q.name != "B" && q.name != "W" && q.name != "C") m.markup.push_back(Markup{q.name, q.values});
    return true;
}

// How many stones are on the board at a position of the record (see RecordVariation).
size_t stones_at(const GameRecord& game, const std::vector<size_t>& variation_stones, size_t position) {
    // With 10 main line moves, position 13 is variations[2]: 13 - 10 - 1. On the main line the
    // position is itself the stone count.
    return position <= game.moves.size() ? position : variation_stones[position - game.moves.size() - 1];
}

// The stones from the empty board to a position, in played order.
std::vector<match::Point> points_to(const GameRecord& game, size_t position) {
    std::vector<match::Point> points;
    // Walks from the variation back through its parents until it reaches the main line, then down
    // that line to the first move. The points come out last to first, hence the reversal.
    while (position > game.moves.size()) {
        const RecordVariation& v = game.variations[position - game.moves.size() - 1];
        points.push_back(v.move.point);
        position = v.parent;
    }
    for (size_t i = position; i > 0; --i) points.push_back(game.moves[i - 1].point);
    std::reverse(points.begin(), points.end());
    return points;
}

// Every variation move on an empty point of the board its line has reached.
bool check_variations(const GameRecord& game, std::string& error) {
    for (size_t j = 0; j < game.variations.size(); ++j) {
        // Each variation move is checked by replaying its whole line from the empty board, since
        // two branches may use the same point without a clash.
        const std::vector<match::Point> points = points_to(game, game.moves.size() + 1 + j);
        match::MatchBoard board = match::empty_board(game.size);
        for (size_t i = 0; i < points.size(); ++i) {
            if (!match::is_empty_point(board, points[i])) {
                error = "a variation's move " + std::to_string(i + 1) + " (" + match::point_text(points[i]) +
                        ") is off the board or on a stone";
                return false;
            }
            match::place_stone(board, points[i]);
        }
    }
    return true;
}

bool game_from_tree(const std::vector<TreeNode>& nodes, GameRecord& game, std::string& error,
                    const ReadOptions& options) {
    game = GameRecord{};
    if (nodes.empty()) return false;
    const Node& root = nodes.front().node;
    if (const std::string* gm = first_value(root, "GM"); gm != nullptr && *gm != "4") {
        error = "not a gomoku record (GM[" + *gm + "])";
        return false;
    }
    if (const std::string* sz = first_value(root, "SZ")) {
        const std::string& v = *sz;
        int size = 0;
        for (const char c : v) {
            // Stopping above 100 keeps a long run of digits from overflowing. A zero size, also
            // what an empty value gives, is refused below.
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
    if (const std::string* v = first_value(root, "TM")) game.clock_ms = milliseconds(*v);
    const std::vector<size_t> line = main_line(nodes);
    std::vector<bool> on_line(nodes.size(), false);
    for (const size_t n : line) on_line[n] = true;
    for (size_t n = 0; n < nodes.size(); ++n) {
        // Branches are not looked at when the caller does not want variations, so setup stones
        // inside them do no harm then.
        if (!on_line[n] && !options.variations) continue;
        for (const Property& p : nodes[n].node) {
            const bool setup = p.name == "AB" || p.name == "AW";
            if (!setup && p.name != "AE") continue;
            // AE, which removes stones, is refused whatever the options say.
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
    // Must run before the moves are read, because the colour to move is taken from
    // game.moves.size().
    if (options.setup_stones && !read_setup(root, game, error)) return false;
    // Subtracted in the error messages, so that the first move after the setup stones is called
    // move 1.
    const size_t setup = game.moves.size();
    std::vector<size_t> position(nodes.size(), 0);  // each node's position (see RecordVariation)
    for (const size_t n : line) {
        for (const Property& p : nodes[n].node) {
            if (p.name != "B" && p.name != "W") continue;
            RecordMove m;
            if (!node_move(nodes[n].node, p, game.moves.size() % 2 == 0,
                           "move " + std::to_string(game.moves.size() - setup + 1), m, error))
                return false;
            game.moves.push_back(m);
        }
        // Also set for a node without a move: it shares the position reached before it, so a
        // branch from it starts at the right place.
        position[n] = game.moves.size();
    }
    match::MatchBoard board;
    // Checks the main line first; the variations start from it.
    if (!replay(game, board, error)) return false;
    if (!options.variations) return true;
    std::vector<size_t> variation_stones;  // how many stones each variation move's position has
    for (size_t n = 1; n < nodes.size(); ++n) {
        if (on_line[n]) continue;
        // Already known: main line nodes were done above, and another parent comes earlier in this
        // loop.
        size_t at = position[nodes[n].parent];
        for (const Property& p : nodes[n].node) {
            if (p.name != "B" && p.name != "W") continue;
            const size_t stones = stones_at(game, variation_stones, at);
            RecordVariation v;
            if (!node_move(nodes[n].node, p, stones % 2 == 0,
                           "move " + std::to_string(stones - setup + 1) + " of a variation", v.move, error))
                return false;
            v.parent = at;
            game.variations.push_back(v);
            // Kept in step with game.variations, as stones_at looks both up by the same index.
            variation_stones.push_back(stones + 1);
            // The position of the move just added, so a second move in the same node, or in a
            // child node, follows it. With 10 main line moves the first variation move is position
            // 11.
            at = game.moves.size() + game.variations.size();
        }
        position[n] = at;
    }
    return check_variations(game, error);
}

// "90", "1.5": milliseconds as seconds, with no more decimals than needed.
std::string seconds_text(int64_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 == 0) return text;
    // Adding 1000 keeps the leading zeros: 1050 ms leaves 50, "1050" is cut to "050", and the
    // result is "1.05". The remainder is not 0 here, so the trimming below stops at a digit.
    std::string part = std::to_string(1000 + ms % 1000).substr(1);
    while (part.back() == '0') part.pop_back();
    return text + "." + part;
}

struct Writer {
    const GameRecord& game;
    // Main line moves go in before variations, so where both follow a position the first child is
    // the main line's.
    std::vector<std::vector<size_t>> children;  // by position (see RecordVariation)
    std::vector<size_t> stones;                 // how many stones each position has
};

// The move that leads to `position`, after `lead` ("\n", or "\n(" for a branch).
void write_move(const Writer& w, size_t position, std::string& out, const char* lead) {
    const size_t lines = w.game.moves.size();
    const RecordMove& m = position <= lines ? w.game.moves[position - 1] : w.game.variations[position - lines - 1].move;
    out += lead;
    // The count includes this move, so an odd one is Black's.
    out += w.stones[position] % 2 == 1 ? ";B[" : ";W[";
    out += coordinate_letter(m.point.x);
    out += coordinate_letter(m.point.y);
    out += ']';
    // Restores the word that marks an opening move when only the flag carries it, so that reading
    // the text sets the flag again.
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

// Writes the moves after `position`, the main line's first where it branches. Where the
// main line ends with variations after it, an empty node comes first, as the main line's
// end.
void write_after(const Writer& w, size_t position, std::string& out) {
    for (;;) {
        const std::vector<size_t>& next = w.children[position];
        if (next.empty()) return;
        const bool main_line_ends = position == w.game.moves.size();
        // A single continuation is followed in the loop, without brackets, so the recursion
        // deepens with the branches and not with the length of the game.
        if (next.size() == 1 && !main_line_ends) {
            write_move(w, next[0], out, "\n");
            position = next[0];
            continue;
        }
        // A reader takes the first child as the main line. This empty branch fills that place
        // without adding a move, so the variations after it are not read back as main line moves.
        if (main_line_ends) out += "\n(;)";
        for (const size_t child : next) {
            write_move(w, child, out, "\n(");
            write_after(w, child, out);
            out += ')';
        }
        return;
    }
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
    if (game.clock_ms > 0) property(out, "TM", seconds_text(game.clock_ms));
    if (!game.result.empty()) property(out, "RE", game.result);
    for (const auto& [name, value] :
         {std::pair{"DT", &game.date}, {"EV", &game.event}, {"GN", &game.game_name}, {"RU", &game.rule}})
        if (!value->empty()) property(out, name, *value);
    if (!game.result_text.empty()) property(out, "C", game.result_text);
    size_t setup = 0;
    while (setup < game.moves.size() && game.moves[setup].setup) ++setup;
    for (const char* colour : {"AB", "AW"}) {
        // With one setup stone there is no white one, and AW would have no value, which the reader
        // refuses.
        if (setup == 0 || (colour[1] == 'W' && setup == 1)) continue;
        out += colour;
        // Even indices are Black's and odd ones White's, the order read_setup builds.
        for (size_t i = colour[1] == 'B' ? 0 : 1; i < setup; i += 2) {
            out += '[';
            out += coordinate_letter(game.moves[i].point.x);
            out += coordinate_letter(game.moves[i].point.y);
            out += ']';
        }
    }
    // Each position's next moves: the main line's, then the variations' in their order.
    const size_t positions = game.moves.size() + 1 + game.variations.size();
    Writer w{game, std::vector<std::vector<size_t>>(positions), std::vector<size_t>(positions, 0)};
    for (size_t p = 0; p <= game.moves.size(); ++p) w.stones[p] = p;
    // Starts at the setup count, since those stones already stand in the root and must not be
    // written again as moves.
    for (size_t p = setup; p < game.moves.size(); ++p) w.children[p].push_back(p + 1);
    for (size_t j = 0; j < game.variations.size(); ++j) {
        const size_t at = game.moves.size() + 1 + j;
        // Holds the parent to an earlier position, whose stone count is already filled in, and
        // rules out a loop in the tree.
        const size_t parent = std::min(game.variations[j].parent, at - 1);
        w.children[parent].push_back(at);
        w.stones[at] = w.stones[parent] + 1;
    }
    write_after(w, setup, out);
    out += ")\n";
    return out;
}

std::string without_byte_order_mark(const std::string& text) {
    return text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
}

bool read_games(const std::string& text, std::vector<GameRecord>& games, std::string& error,
                const ReadOptions& options) {
    games.clear();
    error.clear();
    // Skips a byte order mark, but the byte numbers in errors still count from the start of the
    // text.
    Reader r{text, text.rfind("\xEF\xBB\xBF", 0) == 0 ? size_t{3} : size_t{0}, {}};
    for (;;) {
        r.skip_space();
        if (r.at >= text.size()) break;
        std::vector<TreeNode> nodes;
        // When a later game fails, those already read stay in `games`.
        if (!read_tree(r, nodes, NoParent, 0)) {
            error = r.error;
            return false;
        }
        GameRecord game;
        if (!game_from_tree(nodes, game, error, options)) {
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
    // The board is rebuilt from empty; on failure it holds the stones up to the bad one.
    board = match::empty_board(game.size);
    size_t setup = 0;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const RecordMove& m = game.moves[i];
        // `setup` counts the setup stones so far and equals i only while no ordinary move has
        // come, so setup stones must form the start of the list.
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
