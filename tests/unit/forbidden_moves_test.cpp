#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "position/forbidden_moves.h"
#include "position/position.h"
#include "position/rules.h"
#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "search/alpha_beta.h"
#include "search/evaluation.h"
#include "search/move_order.h"
#include "test_support.h"
#include "search/weights.h"
#include "threats/threat_search.h"

using namespace quintet;

namespace {

StoneGrid grid_of(const Position& pos) { return engine_grid(&pos.cells[0][0], BoardStride, settings.board_size); }

bool holds(const MoveList& list, int x, int y) {
    return std::any_of(list.begin(), list.end(), [&](const ScoredMove& m) { return m.move.x == x && m.move.y == y; });
}

// Black's stones 7,4..7,6 closed at 7,3 and 4,7..6,7 closed at 3,7: 7,7 makes two fours,
// a win at once where it may be played, and forbidden under renju. White's other stones
// leave Black no other threat that wins. Black to move.
const char* const DoubleFourPoint = "7,4 6,6 7,5 8,5 7,6 7,3 4,7 5,8 5,7 8,3 6,7 3,7";

// Black's row 3 is XXX.XX, so 3,6 makes six; White's column 6 holds 4,6..6,6, closed at
// 2,6 and 8,6 by Black. White to move: 7,6 makes a four that only 3,6 blocks.
const char* const WhiteToMakeFour = "3,3 4,6 3,4 5,6 3,5 6,6 3,7 12,0 3,8 12,14 8,6 14,7 2,6";

}  // namespace

// The quick test that spares most points the full one must let through every point the
// rules module forbids. Dense random positions near the centre and near the edges meet
// every kind of forbidden point.
TEST(BlackForbidden, AgreesWithTheRulesModuleEverywhere) {
    test::fresh_engine_state();
    settings.rule = Rule::Renju;
    std::mt19937 random(20240526);
    int kinds_met[4] = {};
    Position pos;
    for (int game = 0; game < 300; ++game) {
        clear(pos);
        // Stones in a 9 x 9 square, in the centre or against an edge.
        const int corner_x = game % 3 == 0 ? 0 : 3, corner_y = game % 5 == 0 ? 6 : 3;
        const int stones = 20 + game % 50;
        for (int i = 0; i < stones; ++i) {
            const int x = corner_x + static_cast<int>(random() % 9), y = corner_y + static_cast<int>(random() % 9);
            if (pos.cells[x][y] == 0) make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
        }
        for (int x = 0; x < 15; ++x) {
            for (int y = 0; y < 15; ++y) {
                if (pos.cells[x][y] != 0) continue;
                const Forbidden kind = forbidden_kind(grid_of(pos), Rule::Renju, x, y);
                ++kinds_met[static_cast<int>(kind)];
                ASSERT_EQ(black_forbidden(pos, x, y), kind != Forbidden::None)
                    << x << "," << y << " (" << forbidden_name(kind) << ") after " << pos.move_count << " stones";
            }
        }
    }
    // The positions are what makes the test: they must hold each kind.
    EXPECT_GT(kinds_met[static_cast<int>(Forbidden::Overline)], 0);
    EXPECT_GT(kinds_met[static_cast<int>(Forbidden::DoubleFour)], 0);
    EXPECT_GT(kinds_met[static_cast<int>(Forbidden::DoubleThree)], 0);
}

// A forbidden point is in no list of Black's: not the root's, not a search node's, not the
// threat search's (which would otherwise prove the win it makes), and not the move played.
TEST(BlackForbidden, NoListOfBlacksHoldsIt) {
    for (const Rule rule : {Rule::Freestyle, Rule::Renju}) {
        SCOPED_TRACE(rule_name(rule));
        test::fresh_engine_state();
        settings.rule = rule;
        Position pos;
        test::play(pos, DoubleFourPoint);
        const bool renju = rule == Rule::Renju;
        ASSERT_EQ(forbidden_kind(grid_of(pos), Rule::Renju, 7, 7), Forbidden::DoubleFour);
        EXPECT_EQ(holds(root_candidates(pos), 7, 7), !renju);
        EXPECT_EQ(holds(node_moves(pos), 7, 7), !renju);
        EXPECT_EQ(threat_search(pos, true), !renju);
        test::fresh_engine_state();
        settings.rule = rule;
        test::play(pos, DoubleFourPoint);
        const auto move = choose_move(pos);
        ASSERT_TRUE(move.has_value());
        EXPECT_EQ(move->x == 7 && move->y == 7, !renju);
    }
}

// White's four that Black can block only on a forbidden point is White's win under renju:
// the outcome test says so with Black to move, and a search two plies deep finds it.
TEST(BlackForbidden, AFourBlockedOnlyOnAForbiddenPointWins) {
    const struct {
        Rule rule;
        int outcome;
        bool white_wins;
    } cases[] = {{Rule::Freestyle, 0, false}, {Rule::Standard, 0, false}, {Rule::Renju, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(rule_name(c.rule));
        test::fresh_engine_state();
        settings.rule = c.rule;
        Position pos;
        test::play(pos, WhiteToMakeFour);
        EXPECT_EQ(alpha_beta(pos, LossScore, WinScore, 2) == WinScore, c.white_wins);
        make_move(pos, 7, 6);
        EXPECT_EQ(outcome_test(pos), c.outcome);
    }
    // Without the stone that makes 3,6 an overline, Black blocks there under renju too.
    test::fresh_engine_state();
    settings.rule = Rule::Renju;
    Position pos;
    test::play(pos, "3,3 4,6 3,4 5,6 3,5 6,6 3,11 12,0 3,12 12,14 8,6 14,7 2,6 7,6");
    EXPECT_EQ(outcome_test(pos), 0);
}
