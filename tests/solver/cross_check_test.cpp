// The solver against a search that trusts nothing of it: on seeded random positions of a small
// board, a search of every legal move at every ply (its own board and five test) finds the
// shortest win within five plies and the shortest loss within four, and every verdict the
// solver gives there must agree, in both directions and in length; deeper verdicts must not
// be contradicted. Wins within five plies need no quiet move (the attacker's second move must
// leave two five-points, so its first must already threaten that), so here the solver is
// complete. Every proof is replayed by the proof checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdlib>
#include <random>
#include <vector>

#include "solver_cases.h"

namespace quintet::solver {
namespace {

struct EveryMove {
    int n;
    std::vector<int> cell;

    int& at(int x, int y) { return cell[static_cast<size_t>(x * n + y)]; }
    bool on(int x, int y) const { return x >= 0 && y >= 0 && x < n && y < n; }
    // The stone on (x, y) is in five or more of its colour.
    bool five_through(int x, int y) {
        static const int steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
        const int c = at(x, y);
        for (const auto& s : steps) {
            int run = 1;
            for (int sign = -1; sign <= 1; sign += 2)
                for (int k = 1;
                     on(x + sign * k * s[0], y + sign * k * s[1]) && at(x + sign * k * s[0], y + sign * k * s[1]) == c;
                     ++k)
                    ++run;
            if (run >= 5) return true;
        }
        return false;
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

    // `a`, to move, wins within `plies` whatever the other side plays.
    bool wins_within(int a, int plies) {
        if (plies < 1) return false;
        for (const int m : empties(last)) {
            const int x = m / n, y = m % n, before = last;
            at(x, y) = a;
            last = m;
            const bool won = five_through(x, y) || (plies >= 3 && every_reply_loses(a, plies - 1));
            at(x, y) = 0;
            last = before;
            if (won) return true;
        }
        return false;
    }
    // The other side is to move and `a` wins within `plies` (its reply counted).
    bool every_reply_loses(int a, int plies) {
        const std::vector<int> replies = empties(last);
        if (replies.empty()) return false;  // a full board is a draw
        for (const int d : replies) {
            const int x = d / n, y = d % n, before = last;
            at(x, y) = -a;
            last = d;
            const bool lost = !five_through(x, y) && wins_within(a, plies - 1);
            at(x, y) = 0;
            last = before;
            if (!lost) return false;
        }
        return true;
    }
};

EveryMove board_of(const SolvePosition& p) {
    EveryMove b{p.size, std::vector<int>(static_cast<size_t>(p.size * p.size), 0), -1};
    for (const Stone& s : p.stones) b.at(s.x, s.y) = s.colour;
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

// Stones in turn from Black, each near one already placed, until `count` are down; a stone
// that would make five is passed over.
SolvePosition random_position(std::mt19937& random, int size, int count) {
    std::vector<std::pair<int, int>> moves;
    std::vector<int> taken(static_cast<size_t>(size * size), 0);
    EveryMove b{size, std::vector<int>(static_cast<size_t>(size * size), 0), -1};
    std::uniform_int_distribution<int> any(2, size - 3), step(-2, 2);
    for (int tries = 0; static_cast<int>(moves.size()) < count && tries < 1000; ++tries) {
        int x = any(random), y = any(random);
        if (!moves.empty()) {
            const auto& [px, py] = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(random)];
            x = px + step(random);
            y = py + step(random);
        }
        if (!b.on(x, y) || b.at(x, y) != 0) continue;
        b.at(x, y) = moves.size() % 2 == 0 ? 1 : -1;
        if (b.five_through(x, y)) {
            b.at(x, y) = 0;
            continue;
        }
        moves.emplace_back(x, y);
    }
    return position_after(size, moves);
}

TEST(CrossCheck, EveryVerdictAgreesWithASearchOfEveryMove) {
    std::mt19937 random(20251221);
    SolveBudget budget;
    budget.nodes = 2000000;
    budget.ms = 60000;
    budget.table_mb = 16;
    std::map<std::string, int> seen;  // what the sample held, so that it is known to test something
    for (int i = 0; i < 150; ++i) {
        const int size = 9;
        const SolvePosition p = random_position(random, size, 10 + i % 11);
        SCOPED_TRACE("position " + std::to_string(i) + ", " + std::to_string(p.stones.size()) + " stones");
        EveryMove b = board_of(p);
        const int win = shortest_win(b, p.to_move);
        const int loss = win != 0 ? 0 : shortest_loss(b, p.to_move);
        const SolveResult r = test::solved(p, budget);
        test::expect_proof_holds(p, r);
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
}

}  // namespace
}  // namespace quintet::solver
