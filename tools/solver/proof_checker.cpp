#include "proof_checker.h"

#include <algorithm>
#include <cstdint>

#include "position/rules.h"

namespace quintet::proof_check {
namespace {

using nlohmann::json;

const int Steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};

struct Board {
    int n = 15;
    Rule rule = Rule::Freestyle;
    std::vector<int8_t> cell;  // n * n: 0 empty, +1 Black, -1 White

    bool on(int x, int y) const { return x >= 0 && x < n && y >= 0 && y < n; }
    int at(int x, int y) const { return cell[static_cast<size_t>(x * n + y)]; }
    void set(int x, int y, int c) { cell[static_cast<size_t>(x * n + y)] = static_cast<int8_t>(c); }
    StoneGrid grid() const { return StoneGrid{cell.data(), n, n}; }
};

// The stone of `colour` on (x, y) is in a line that wins under the rule.
bool wins_with(const Board& b, int x, int y) { return !winning_line_through(b.grid(), b.rule, x, y).empty(); }

// A stone of `colour` on the empty (x, y) would win.
bool five_point(const Board& b, int x, int y, int colour) { return wins_at(b.grid(), b.rule, x, y, colour); }

// `colour` may not play the empty (x, y): Black under renju on a forbidden point.
bool forbidden(const Board& b, int x, int y, int colour) {
    return colour == 1 && forbidden_kind(b.grid(), b.rule, x, y) != Forbidden::None;
}

bool any_five_on_board(const Board& b) {
    for (int x = 0; x < b.n; ++x)
        for (int y = 0; y < b.n; ++y)
            if (b.at(x, y) != 0 && wins_with(b, x, y)) return true;
    return false;
}

std::vector<int> five_points(const Board& b, int colour) {
    std::vector<int> out;
    for (int x = 0; x < b.n; ++x)
        for (int y = 0; y < b.n; ++y)
            if (five_point(b, x, y, colour)) out.push_back(x * b.n + y);
    return out;
}

// The five-points of `colour` within four cells of (x, y) on its lines. When the colour had
// none before a stone of its own went on (x, y), these are all it has: a five-point needs a
// line of five cells with four of its stones, and a new one must have the new stone in it.
int five_points_near(const Board& b, int x, int y, int colour, int* last = nullptr) {
    int count = 0;
    for (const auto& s : Steps)
        for (int k = -4; k <= 4; ++k) {
            const int px = x + k * s[0], py = y + k * s[1];
            if (k != 0 && b.on(px, py) && five_point(b, px, py, colour)) {
                ++count;
                if (last != nullptr) *last = px * b.n + py;
            }
        }
    return count;
}

std::string where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

struct Checker {
    Board board;
    size_t nodes = 0, limit = 0;
    std::string error;

    bool fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }
};

bool read_move(Checker& c, const json& j, int& x, int& y) {
    if (!j.is_object() || !j.contains("x") || !j.contains("y") || !j["x"].is_number_integer() ||
        !j["y"].is_number_integer())
        return c.fail("a move without whole-number x and y");
    x = j["x"].get<int>();
    y = j["y"].get<int>();
    if (!c.board.on(x, y) || c.board.at(x, y) != 0)
        return c.fail("the move " + where(x, y) + " is off the board or on a stone");
    return true;
}

bool check_attack(Checker& c, const json& node, int attacker, int& plies);

// The defender (the side to move) must lose whatever it plays.
bool check_defender(Checker& c, const json& node, int attacker, int& plies) {
    Board& b = c.board;
    const int defender = -attacker;
    const json empty_list = json::array();
    const json& defences = node.contains("defences") ? node["defences"] : empty_list;
    if (!defences.is_array()) return c.fail("defences that are not a list");
    if (!five_points(b, defender).empty())
        return c.fail("at " + where(node.value("x", -1), node.value("y", -1)) + " the defender could make five");
    const std::vector<int> attacker_fives = five_points(b, attacker);

    // The replies the proof answers.
    std::vector<bool> listed(static_cast<size_t>(b.n * b.n), false);
    plies = 0;
    for (const json& d : defences) {
        int x = 0, y = 0;
        if (!read_move(c, d, x, y)) return false;
        if (listed[static_cast<size_t>(x * b.n + y)]) return c.fail("the reply " + where(x, y) + " is listed twice");
        if (forbidden(b, x, y, defender))
            return c.fail("the reply " + where(x, y) + " is a forbidden point, which Black may not play");
        listed[static_cast<size_t>(x * b.n + y)] = true;
        if (!d.contains("answer")) return c.fail("the reply " + where(x, y) + " has no answer");
        b.set(x, y, defender);
        int below = 0;
        const bool ok = check_attack(c, d["answer"], attacker, below);
        b.set(x, y, 0);
        if (!ok) return false;
        plies = std::max(plies, 1 + below);
    }

    // Every other reply, by the checker's own search two moves deep. Candidates for the
    // attacker's double: points where a stone makes two five-points now (a reply only takes
    // cells, so it never adds one); each is tried with the reply on the board, where under
    // renju it must also be a point Black may play.
    // Under renju, against Black, points where White's stone makes one five-point are tried
    // too: where Black may not take it, White wins there as with two.
    std::vector<int> doubles, fours;
    const bool single_fours_win = b.rule == Rule::Renju && defender == 1;
    for (int x = 0; x < b.n; ++x)
        for (int y = 0; y < b.n; ++y) {
            if (b.at(x, y) != 0) continue;
            b.set(x, y, attacker);
            const int made = five_points_near(b, x, y, attacker);
            if (made >= 2) doubles.push_back(x * b.n + y);
            if (made == 1 && single_fours_win) fours.push_back(x * b.n + y);
            b.set(x, y, 0);
        }
    bool any_empty = false;
    for (int x = 0; x < b.n; ++x)
        for (int y = 0; y < b.n; ++y) {
            if (b.at(x, y) != 0) continue;
            any_empty = true;
            if (listed[static_cast<size_t>(x * b.n + y)]) continue;
            ++c.nodes;
            const bool five_left =
                std::any_of(attacker_fives.begin(), attacker_fives.end(), [&](int f) { return f != x * b.n + y; });
            if (five_left) {
                plies = std::max(plies, 2);
                continue;
            }
            // A point Black may not play needs no answer: playing it loses.
            if (forbidden(b, x, y, defender)) continue;
            b.set(x, y, defender);
            // The defender had no five-point, so a new one has this reply in its line.
            bool answered = five_points_near(b, x, y, defender) == 0;
            if (answered) {
                answered = false;
                for (const int q : doubles) {
                    const int qx = q / b.n, qy = q % b.n;
                    if (b.at(qx, qy) != 0 || forbidden(b, qx, qy, attacker)) continue;
                    b.set(qx, qy, attacker);
                    answered = five_points_near(b, qx, qy, attacker) >= 2;
                    b.set(qx, qy, 0);
                    if (answered) break;
                }
                for (size_t i = 0; !answered && i < fours.size(); ++i) {
                    const int qx = fours[i] / b.n, qy = fours[i] % b.n;
                    if (b.at(qx, qy) != 0) continue;
                    b.set(qx, qy, attacker);
                    int five = -1;
                    answered = five_points_near(b, qx, qy, attacker, &five) == 1 &&
                               forbidden(b, five / b.n, five % b.n, defender);
                    b.set(qx, qy, 0);
                }
            }
            b.set(x, y, 0);
            if (!answered)
                return c.fail("after " + where(node.value("x", -1), node.value("y", -1)) + " the reply " + where(x, y) +
                              " is not answered");
            plies = std::max(plies, 4);
        }
    if (!any_empty) return c.fail("the board fills up: the game is drawn");
    return true;
}

// The attacker (the side to move) plays the node's move and must win.
bool check_attack(Checker& c, const json& node, int attacker, int& plies) {
    if (++c.nodes > c.limit) return c.fail("the proof is larger than the checker's limit");
    Board& b = c.board;
    int x = 0, y = 0;
    if (!read_move(c, node, x, y)) return false;
    if (forbidden(b, x, y, attacker)) return c.fail("the move " + where(x, y) + " is a forbidden point for Black");
    b.set(x, y, attacker);
    bool ok = true;
    plies = 1;
    if (wins_with(b, x, y)) {
        if (node.contains("defences") && !node["defences"].empty())
            ok = c.fail("replies listed after the five at " + where(x, y));
    } else {
        int below = 0;
        ok = check_defender(c, node, attacker, below);
        plies = 1 + below;
    }
    b.set(x, y, 0);
    return ok;
}

}  // namespace

CheckResult check_result(int size, const std::vector<CheckStone>& stones, int to_move, const json& result,
                         size_t node_limit) {
    CheckResult out;
    Checker c;
    c.limit = node_limit;
    c.board.n = size;
    c.board.cell.assign(static_cast<size_t>(size * size), 0);
    const auto done = [&](bool ok) {
        out.ok = ok && c.error.empty();
        out.error = c.error;
        out.nodes = c.nodes;
        return out;
    };
    if (!result.is_object() || !rule_from_name(result.value("rule", std::string()), c.board.rule))
        return done(c.fail("the result names no rule the checker knows"));
    for (const CheckStone& s : stones) {
        if (!c.board.on(s.x, s.y) || c.board.at(s.x, s.y) != 0)
            return done(c.fail("a stone off the board or on a stone"));
        c.board.set(s.x, s.y, s.colour);
    }
    if (any_five_on_board(c.board)) return done(c.fail("the game is over already"));
    if (result.value("to_move", std::string()) != (to_move == 1 ? "B" : "W"))
        return done(c.fail("the result is for the other side to move"));
    const std::string verdict = result.value("verdict", std::string());
    if (verdict == "win") {
        if (!result.contains("proof")) return done(c.fail("a win without its proof"));
        if (!check_attack(c, result["proof"], to_move, out.plies)) return done(false);
    } else if (verdict == "loss") {
        if (!result.contains("if_passed") || !result.contains("refutations") || !result["refutations"].is_array())
            return done(c.fail("a loss without its refutations"));
        if (!five_points(c.board, to_move).empty()) return done(c.fail("the side to move can make five"));
        std::vector<const json*> answer(static_cast<size_t>(size * size), nullptr);
        for (const json& r : result["refutations"]) {
            int x = 0, y = 0;
            if (!read_move(c, r, x, y)) return done(false);
            if (answer[static_cast<size_t>(x * size + y)] != nullptr || !r.contains("answer"))
                return done(c.fail("the refutation of " + where(x, y) + " is listed twice or has no answer"));
            answer[static_cast<size_t>(x * size + y)] = &r["answer"];
        }
        bool any = false;
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < size; ++y) {
                if (c.board.at(x, y) != 0) continue;
                any = true;
                // A point Black may not play loses at once: it needs no answer.
                if (forbidden(c.board, x, y, to_move)) continue;
                const json& tree = answer[static_cast<size_t>(x * size + y)] != nullptr
                                       ? *answer[static_cast<size_t>(x * size + y)]
                                       : result["if_passed"];
                c.board.set(x, y, to_move);
                int plies = 0;
                const bool ok = check_attack(c, tree, -to_move, plies);
                c.board.set(x, y, 0);
                if (!ok) {
                    c.error = "after the move " + where(x, y) + " the opponent's win does not hold: " + c.error;
                    return done(false);
                }
                out.plies = std::max(out.plies, 1 + plies);
            }
        if (!any) return done(c.fail("the board is full"));
    } else {
        return done(c.fail("nothing to check: the result is " + verdict));
    }
    if (result.contains("plies") && result["plies"].is_number_integer() && result["plies"].get<int>() != out.plies)
        return done(c.fail("the result says " + std::to_string(result["plies"].get<int>()) +
                           " plies, the proof takes " + std::to_string(out.plies)));
    return done(true);
}

}  // namespace quintet::proof_check
