// The solver against a search that trusts nothing of it: on seeded random positions of a small
// board, a search of every legal move at every ply (its own board; what wins and what Black may
// not play it asks the rules module, as a referee does) finds the shortest win within five
// plies and the shortest loss within four, and every verdict the solver gives there must
// agree, in both directions and in length; deeper verdicts must not be contradicted. Wins
// within five plies need no quiet move (the attacker's second move must leave two five-points,
// or under renju a White four Black may not block, so its first must already threaten that),
// so here the solver is complete, under renju but for a move whose only threat is to turn a
// point forbidden or allowed from afar through the rule's recursion, which the sample does not
// hold. The same under each rule; every proof is replayed by the proof checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <random>
#include <vector>

#include "position/rules.h"
#include "position_input.h"
#include "solver_cases.h"

namespace quintet::solver {
namespace {

struct EveryMove {
    int n;
    Rule rule;
    std::vector<int8_t> cell;

    int8_t& at(int x, int y) { return cell[static_cast<size_t>(x * n + y)]; }
    bool on(int x, int y) const { return x >= 0 && y >= 0 && x < n && y < n; }
    StoneGrid grid() const { return StoneGrid{cell.data(), n, n}; }
    // The stone on (x, y) is in a line that wins under the rule.
    bool five_through(int x, int y) const { return !winning_line_through(grid(), rule, x, y).empty(); }
    // `colour` may not play the empty (x, y): under renju, Black on a forbidden point, which
    // loses at once.
    bool forbidden(int x, int y, int colour) const {
        return colour == 1 && forbidden_kind(grid(), rule, x, y) != Forbidden::None;
    }
    int last = -1;  // the cell of the last stone placed in the search, or -1
    // Every empty cell, the nearest to the last stone first: the move that answers it is
    // found sooner, and every cell is still tried.
    std::vector<int> empties(int near) {
        std::vector<int> out;
        for (int i = 0; i < n * n; ++i)
            if (cell[static_cast<size_t>(i)] == 0) out.push_back(i);
        if (near >= 0) {
            const auto distance = [&](int c) {
                return std::max(std::abs(c / n - near / n), std::abs(c % n - near % n));
            };
            std::stable_sort(out.begin(), out.end(), [&](int l, int r) { return distance(l) < distance(r); });
        }
        return out;
    }

    // `a`, to move, wins within `plies` whatever the other side plays. A forbidden point is
    // asked about only where it matters: a five is never one, and a move that makes none
    // matters only with plies left to go on.
    bool wins_within(int a, int plies) {
        if (plies < 1) return false;
        for (const int m : empties(last)) {
            const int x = m / n, y = m % n, before = last;
            at(x, y) = static_cast<int8_t>(a);
            bool won = five_through(x, y);
            if (!won && plies >= 3) {
                at(x, y) = 0;
                const bool allowed = !forbidden(x, y, a);
                at(x, y) = static_cast<int8_t>(a);
                last = m;
                won = allowed && every_reply_loses(a, plies - 1);
            }
            at(x, y) = 0;
            last = before;
            if (won) return true;
        }
        return false;
    }
    // The other side is to move and `a` wins within `plies` (its reply counted). A reply on a
    // point Black may not play loses at once.
    bool every_reply_loses(int a, int plies) {
        const std::vector<int> replies = empties(last);
        if (replies.empty()) return false;  // a full board is a draw
        for (const int d : replies) {
            const int x = d / n, y = d % n, before = last;
            at(x, y) = static_cast<int8_t>(-a);
            last = d;
            const bool lost = !five_through(x, y) && wins_within(a, plies - 1);
            at(x, y) = 0;
            last = before;
            if (!lost && !forbidden(x, y, -a)) return false;
        }
        return true;
    }
};

EveryMove board_of(const SolvePosition& p, Rule rule) {
    EveryMove b{p.size, rule, std::vector<int8_t>(static_cast<size_t>(p.size * p.size), 0), -1};
    for (const Stone& s : p.stones) b.at(s.x, s.y) = static_cast<int8_t>(s.colour);
    return b;
}

// The shortest win of the side to move within five plies (0: none), and the shortest loss
// within four (0: none).
int shortest_win(EveryMove& b, int a) {
    for (int plies = 1; plies <= 5; plies += 2)
        if (b.wins_within(a, plies)) return plies;
    return 0;
}
int shortest_loss(EveryMove& b, int a) {
    for (int plies = 2; plies <= 4; plies += 2)
        if (b.every_reply_loses(-a, plies)) return plies;
    return 0;
}

// The position has a point where the rule says other than freestyle does: under renju a point
// forbidden to Black, under standard a point where a stone would make six.
bool shows_the_rule(const EveryMove& b) {
    if (b.rule == Rule::Renju) return !forbidden_points(b.grid(), Rule::Renju).empty();
    for (int x = 0; x < b.n; ++x)
        for (int y = 0; y < b.n; ++y)
            for (const int colour : {1, -1})
                if (wins_at(b.grid(), Rule::Freestyle, x, y, colour) && !wins_at(b.grid(), b.rule, x, y, colour))
                    return true;
    return false;
}

// Stones in turn from Black, each near one already placed, until `count` are down; a stone
// that would win under the rule, or that Black may not play, is passed over.
SolvePosition random_position(std::mt19937& random, int size, int count, Rule rule) {
    std::vector<std::pair<int, int>> moves;
    EveryMove b{size, rule, std::vector<int8_t>(static_cast<size_t>(size * size), 0), -1};
    std::uniform_int_distribution<int> any(2, size - 3), step(-2, 2);
    for (int tries = 0; static_cast<int>(moves.size()) < count && tries < 1000; ++tries) {
        int x = any(random), y = any(random);
        if (!moves.empty()) {
            const auto& [px, py] = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(random)];
            x = px + step(random);
            y = py + step(random);
        }
        const int colour = moves.size() % 2 == 0 ? 1 : -1;
        if (!b.on(x, y) || b.at(x, y) != 0 || b.forbidden(x, y, colour)) continue;
        b.at(x, y) = static_cast<int8_t>(colour);
        if (b.five_through(x, y)) {
            b.at(x, y) = 0;
            continue;
        }
        moves.emplace_back(x, y);
    }
    return position_after(size, moves);
}

class CrossCheck : public testing::TestWithParam<Rule> {};

TEST_P(CrossCheck, EveryVerdictAgreesWithASearchOfEveryMove) {
    const Rule rule = GetParam();
    std::mt19937 random(20251221);
    SolveBudget budget;
    budget.nodes = 2000000;
    budget.ms = 60000;
    budget.table_mb = 16;
    std::map<std::string, int> seen;  // what the sample held, so that it is known to test something
    for (int i = 0; i < 150; ++i) {
        const int size = 9;
        const SolvePosition p = random_position(random, size, 10 + i % 11, rule);
        SCOPED_TRACE("position " + std::to_string(i) + ", " + std::to_string(p.stones.size()) + " stones\n" +
                     position_drawing(p));
        EveryMove b = board_of(p, rule);
        if (rule != Rule::Freestyle && shows_the_rule(b)) ++seen["a point the rule judges"];
        const int win = shortest_win(b, p.to_move);
        const int loss = win != 0 ? 0 : shortest_loss(b, p.to_move);
        const SolveResult r = test::solved(p, budget, rule);
        test::expect_proof_holds(p, r, rule);
        if (win != 0) {
            ASSERT_EQ(r.verdict, Verdict::Win) << r.why;
            EXPECT_EQ(r.plies, win);
            EXPECT_TRUE(r.shortest);
            ++seen["win within five"];
        } else if (loss != 0) {
            ASSERT_EQ(r.verdict, Verdict::Loss) << r.why;
            EXPECT_EQ(r.plies, loss);
            EXPECT_TRUE(r.shortest);
            ++seen["loss within four"];
        } else {
            // Nothing as short: the solver's verdicts, if any, are longer.
            if (r.verdict == Verdict::Win) {
                EXPECT_GT(r.plies, 5);
            }
            if (r.verdict == Verdict::Loss) {
                EXPECT_GT(r.plies, 4);
            }
            ++seen[r.verdict == Verdict::Unknown ? "unknown" : "longer"];
        }
    }
    for (const char* kind : {"win within five", "loss within four", "longer", "unknown"})
        EXPECT_GT(seen[kind], 0) << "the sample holds no position of this kind: " << kind;
    if (rule != Rule::Freestyle) {
        EXPECT_GT(seen["a point the rule judges"], 0) << "the sample never meets the rule";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, CrossCheck, testing::Values(Rule::Freestyle, Rule::Standard, Rule::Renju),
                         [](const testing::TestParamInfo<Rule>& param) { return std::string(rule_name(param.param)); });

}  // namespace
}  // namespace quintet::solver
