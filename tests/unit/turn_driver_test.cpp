#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "test_support.h"

using namespace quintet;

namespace {

// +1 holds (7,3)-(7,6), closed by -1 at (7,2); -1 to move can only block at (7,7).
const char* const BlockTheFour = "7,3 7,2 7,4 0,0 7,5 0,14 7,6";
// The same four with ten scattered stones played first: 17 stones, still one reply.
const char* const BlockTheFourLate = "0,4 14,4 0,8 14,8 0,11 14,11 4,0 4,14 10,0 10,14 7,3 7,2 7,4 0,0 7,5 0,14 7,6";

std::optional<Move> choose_and_check(Position& pos) {
    const Position before = pos;
    const std::optional<Move> move = choose_move(pos);
    EXPECT_TRUE(test::same_position(pos, before));
    return move;
}

void expect_move(const std::optional<Move>& move, Move expected) {
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->x, expected.x);
    EXPECT_EQ(move->y, expected.y);
}

// The root list's first entry once sorted: the highest score, earliest in scan order.
Move first_sorted_root(Position& pos) {
    const MoveList roots = root_candidates(pos);
    EXPECT_FALSE(roots.empty());
    ScoredMove top = roots.front();
    for (const ScoredMove& m : roots) {
        if (m.score > top.score) top = m;
    }
    return top.move;
}

}  // namespace

TEST(TurnDriver, EmptyBoardAnswersTheCentreWithoutSearch) {
    struct Case {
        int board_size;
        Move centre;
    };
    const Case cases[] = {{15, {7, 7}}, {20, {10, 10}}, {6, {3, 3}}, {19, {9, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board_size));
        test::fresh_engine_state(c.board_size);
        Position pos;
        test::play(pos, "");
        expect_move(choose_and_check(pos), c.centre);
        EXPECT_EQ(search_counters.alpha_beta_calls, 0u);
    }
}

// An opponent stone gives 2 to each neighbour and 1 two steps away, so only the
// neighbours that are on the board qualify.
TEST(TurnDriver, RootListAroundASingleOpponentStone) {
    struct Case {
        const char* stone;
        std::vector<Move> roots;
    };
    const Case cases[] = {
        {"7,7", {{6, 6}, {6, 7}, {6, 8}, {7, 6}, {7, 8}, {8, 6}, {8, 7}, {8, 8}}},
        {"0,0", {{0, 1}, {1, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stone);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.stone);
        const MoveList roots = root_candidates(pos);
        ASSERT_EQ(roots.size(), c.roots.size());
        for (size_t i = 0; i < roots.size(); ++i) {
            EXPECT_EQ(roots[i].move.x, c.roots[i].x) << i;
            EXPECT_EQ(roots[i].move.y, c.roots[i].y) << i;
        }
    }
}

// A roomy turn with one stone on the board deepens to 9; the small budget keeps the
// test short, and the move must be one of the eight neighbours.
TEST(TurnDriver, OneStoneTurnRunsWithMaxDepthNine) {
    test::fresh_engine_state();
    set_turn_timeout(400);
    Position pos;
    test::play(pos, "7,7");
    const std::optional<Move> move = choose_and_check(pos);
    ASSERT_TRUE(move.has_value());
    EXPECT_LE(std::abs(move->x - 7), 1);
    EXPECT_LE(std::abs(move->y - 7), 1);
    EXPECT_FALSE(move->x == 7 && move->y == 7);
    EXPECT_EQ(settings.live.max_depth, 9);
    EXPECT_GT(search_counters.alpha_beta_calls, 0u);
}

// Moves the driver must make without calling the alpha-beta search at all.
TEST(TurnDriver, AnswersWithoutSearch) {
    struct Case {
        const char* name;
        const char* moves;
        int64_t time_left_ms;
        int32_t turn_timeout;  // 0: the default budget
    };
    const Case cases[] = {
        {"single candidate", BlockTheFour, 180000, 0},
        {"single candidate, own five", "7,3 7,2 7,4 0,0 7,5 0,14 7,6 14,14", 180000, 0},
        {"time left 200", "7,7 7,8 8,8", 200, 0},
        {"time left 1", "7,7 7,8 8,8", 1, 0},
        {"negative budget", "7,7 7,8 8,8", 180000, 100},  // 100 - 170 = -70 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        const Move expected = first_sorted_root(pos);
        settings.time_left_ms = c.time_left_ms;
        if (c.turn_timeout != 0) set_turn_timeout(c.turn_timeout);
        expect_move(choose_and_check(pos), expected);
        EXPECT_EQ(search_counters.alpha_beta_calls, 0u);
        EXPECT_EQ(search_counters.threat_search_calls, 0u);
    }
}

// +1 to move with an open four on row 7: both ends make five, and the first root searched
// is proven won by the one call on its child, so the second is never searched.
TEST(TurnDriver, ImmediateWinIsReturnedBeforeTheOtherRoots) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,4 0,0 7,5 0,14 7,6 14,0 7,7 14,14");
    ASSERT_EQ(root_candidates(pos).size(), 2u);
    expect_move(choose_and_check(pos), {7, 3});
    EXPECT_EQ(search_counters.alpha_beta_calls, 1u);
    EXPECT_EQ(last_root_depth, 2);
}

// The live parameters a turn leaves behind, by the time left and the stones on the board.
// The positions have a single candidate, so the turn itself is instant. Every turn starts
// with a threat depth limit of 9 as an earlier turn could have left it: only a restore
// recomputes it.
TEST(TurnDriver, TimeLeftAdjustsTheLiveParameters) {
    struct Case {
        const char* name;
        const char* moves;
        int64_t time_left_ms;
        int32_t threes_before;
        int32_t budget, threes, max_depth, limit;
    };
    const Case cases[] = {
        {"short time lowers the threes stage only", BlockTheFour, 5000, 10, 29990, 4, 7, 9},
        {"just above 5000 cuts the budget", BlockTheFour, 5001, 10, 5001 - 1795, 10, 7, 9},
        {"time left equal to the budget", BlockTheFour, 29990, 10, 29990 - 1795, 10, 7, 9},
        {"cut budget keeps a short threes stage", BlockTheFour, 10000, 4, 10000 - 1795, 4, 7, 9},
        {"roomy turn restores, 7 stones", BlockTheFour, 29991, 4, 29990, 10, 8, 12},
        {"roomy turn, 17 stones", BlockTheFourLate, 180000, 4, 29990, 10, 7, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        settings.time_left_ms = c.time_left_ms;
        settings.live.threes_stage_plies = c.threes_before;
        settings.threat_depth_limit = 9;
        Position pos;
        test::play(pos, c.moves);
        expect_move(choose_and_check(pos), {7, 7});
        EXPECT_EQ(settings.live.turn_budget_ms, c.budget);
        EXPECT_EQ(settings.live.threes_stage_plies, c.threes);
        EXPECT_EQ(settings.live.max_depth, c.max_depth);
        EXPECT_EQ(settings.threat_depth_limit, c.limit);
        EXPECT_EQ(search_counters.alpha_beta_calls, 0u);
    }
}

// A budget cut to time_left - 1795 also applies to the very next turn that sees the same
// time left: it is now more than the live budget, so the baseline comes back.
TEST(TurnDriver, CutBudgetIsRestoredOnTheNextRoomyTurn) {
    test::fresh_engine_state();
    settings.time_left_ms = 6000;
    Position pos;
    test::play(pos, BlockTheFour);
    choose_and_check(pos);
    EXPECT_EQ(settings.live.turn_budget_ms, 6000 - 1795);
    choose_and_check(pos);
    EXPECT_EQ(settings.live.turn_budget_ms, 29990);
    EXPECT_EQ(settings.live.max_depth, 8);
}

// The deepening stops after the max_depth iteration, however much time is left (here more
// than any search takes, so that the clock never ends one first).
TEST(TurnDriver, LastIterationIsMaxDepth) {
    for (const int32_t max_depth : {2, 3, 4}) {
        SCOPED_TRACE(max_depth);
        test::fresh_engine_state();
        set_turn_timeout(600170);
        settings.time_left_ms = 1000000000;
        // Past 15 stones the turn keeps the baseline's max_depth.
        settings.baseline.max_depth = max_depth;
        Position pos;
        test::play(pos, "7,7 7,8 8,8 6,6 7,9 9,7 8,10 6,9 6,8 5,7 8,6 9,5 9,9 8,7 9,6 4,8 3,9 6,5 9,11 10,12");
        ASSERT_TRUE(choose_and_check(pos).has_value());
        EXPECT_EQ(last_root_depth, max_depth);
    }
}
