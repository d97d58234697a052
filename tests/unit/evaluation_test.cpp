/*
 * Checks the two judgements a search makes on a position: a weighted score seen from the side to
 * move, and a decision on whether the game is already settled. Table rows of threat counts are
 * turned into a Position by small helpers and handed to static_eval or outcome_test. The two
 * results use different signs: static_eval changes sign with the side to move, while outcome_test
 * gives 1 or -1 for the side that wins and 0 for undecided. The last test plays real moves
 * instead, so its counters come from the board.
 */
#include <gtest/gtest.h>

#include <array>

#include "position/position.h"
#include "search/evaluation.h"
#include "test_support.h"

using namespace quintet;

// Both functions read only the two summaries and move_count / side_to_move, so the
// cases set those fields directly instead of finding games that produce them.

namespace {

using Counts = std::array<int, ThreatKindCount>;

// Counters are stored in 8 bits, so a case must stay within -128 to 127 or its value wraps here,
// before the evaluation sees it.
ThreatSummary summary(const Counts& c) {
    ThreatSummary s;
    for (int k = 0; k < ThreatKindCount; ++k) s[k] = static_cast<int8_t>(c[k]);
    return s;
}

Position with_summaries(const Counts& plus, const Counts& minus, int move_count) {
    Position pos;
    pos.threats[0] = summary(plus);
    pos.threats[1] = summary(minus);
    pos.move_count = move_count;
    // Side +1 moves on even counts, as in a played game: count 4 gives +1 to move, count 3 gives
    // -1. No stones are placed, so the cells do not match the counters.
    pos.side_to_move = move_count % 2 == 0 ? 1 : -1;
    return pos;
}

Counts only(int kind, int n = 1) {
    // The braces zero the other kinds; without them their counts would be indeterminate.
    Counts c{};
    c[kind] = n;
    return c;
}

}  // namespace

TEST(StaticEval, WeighsTheDifferenceFromTheSideToMove) {
    struct Case {
        const char* name;
        Counts plus, minus;
        int move_count;
        int32_t expected;
    };
    const Counts mixed = {5, 3, 2, 1, 1, 0, 0, 0, 0};
    // All other kinds cancel in the difference, so the expected 485 is the weight of one open
    // three alone.
    Counts mixed_plus_three = mixed;
    mixed_plus_three[OpenThree] += 1;
    const Case cases[] = {
        {"equal summaries, +1 to move", mixed, mixed, 4, 0},
        {"one more open three for the side to move", mixed_plus_three, mixed, 4, 485},
        {"the same with the other side to move", mixed_plus_three, mixed, 5, -485},
        {"side -1 to move, its own open four", {}, only(OpenFour), 3, 850},
        {"five", only(Five), {}, 2, 10000000},
        {"several kinds at once", {1, 2, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 1, 0, 0}, 0, 3 + 30 - 45 + 180 - 580},
        // 100 - (-100) wraps to -56 as an 8-bit difference before it is weighted.
        {"difference wraps in 8 bits", only(One, 100), only(One, -100), 0, -56 * 3},
        // Negative counters take part like any other value.
        {"negative own counter", only(Two, -2), {}, 0, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        const Position pos = with_summaries(c.plus, c.minus, c.move_count);
        EXPECT_EQ(static_eval(pos), c.expected);
    }
}

// One counter at a time shows a weight swapped between two kinds, which a mixed sum could hide.
// The table is in the order of the kind indices.
TEST(StaticEval, EachKindCarriesItsWeight) {
    const int32_t weights[ThreatKindCount] = {3, 15, 45, 180, 280, 485, 580, 850, 10000000};
    for (int k = 0; k < ThreatKindCount; ++k) {
        SCOPED_TRACE(k);
        test::fresh_engine_state();
        EXPECT_EQ(static_eval(with_summaries(only(k), {}, 0)), weights[k]);
        // Count 1 puts side -1 to move, so the same +1 threat now counts against it.
        EXPECT_EQ(static_eval(with_summaries(only(k), {}, 1)), -weights[k]);
    }
}

// A five decides whoever is to move. Otherwise only the side that moved last can be reported as
// winner, and the other side's counters can cancel that: with count 9, a +1 open four gives 1
// against a three but 0 against a four.
TEST(OutcomeTest, RecognisesDecidedPositions) {
    struct Case {
        const char* name;
        Counts plus, minus;
        int move_count;
        int expected;
    };
    const Counts four_and_open_three = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const Case cases[] = {
        {"nothing", {}, {}, 6, 0},
        {"+1 five, +1 to move", only(Five), {}, 8, 1},
        {"+1 five, -1 to move", only(Five), {}, 9, 1},
        {"-1 five with an even count", {}, only(Five), 8, -1},
        {"-1 five while +1 has a four to move", only(Four), only(Five), 8, -1},
        {"both fives: +1 is reported first", only(Five), only(Five), 7, 1},
        {"a negative five counter is no five", only(Five, -1), {}, 8, 0},
        // Side +1 moved last (odd count).
        {"+1 four and open three, -1 nothing", four_and_open_three, {}, 9, 1},
        {"+1 four and open three, -1 has a three", four_and_open_three, only(Three), 9, 0},
        {"+1 four and open three, -1 has an open three", four_and_open_three, only(OpenThree), 9, 0},
        {"+1 four and open three, -1 has a four", four_and_open_three, only(Four), 9, 0},
        {"+1 open four, -1 nothing", only(OpenFour), {}, 9, 1},
        {"+1 open four, -1 has a four", only(OpenFour), only(Four), 9, 0},
        {"+1 open four, -1 has an open four", only(OpenFour), only(OpenFour), 9, 0},
        {"+1 open four beats a -1 three", only(OpenFour), only(Three), 9, 1},
        {"+1 two fours beat a -1 open three", only(Four, 2), only(OpenThree), 9, 1},
        {"+1 one four only", only(Four), {}, 9, 0},
        {"+1 one open three only", only(OpenThree), {}, 9, 0},
        {"+1 two open threes, -1 nothing", only(OpenThree, 2), {}, 9, 1},
        // Side -1 moved last (even count).
        {"-1 two open threes, +1 nothing", {}, only(OpenThree, 2), 8, -1},
        {"-1 two open threes, +1 has a three", only(Three), only(OpenThree, 2), 8, 0},
        {"-1 open four, +1 to move with a four", only(Four), only(OpenFour), 8, 0},
        {"-1 two fours, +1 nothing", {}, only(Four, 2), 8, -1},
        // The parity decides who moved last: the same -1 threats with -1 to move are not a win.
        {"-1 two open threes, -1 to move", {}, only(OpenThree, 2), 9, 0},
        {"-1 open four, -1 to move", {}, only(OpenFour), 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings outlive a Position, and the outcome can depend on the rule in force, so each
        // case starts from reset state.
        test::fresh_engine_state();
        const Position pos = with_summaries(c.plus, c.minus, c.move_count);
        EXPECT_EQ(outcome_test(pos), c.expected);
    }
}

// A real game: after the open four 7,4..7,7 side -1 to move cannot stop it, and the
// evaluation is the same number seen from either side.
TEST(OutcomeTest, OpenFourOnTheBoardIsAWinForItsOwner) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,4 0,0 7,5 0,2 7,6 0,4 7,7");
    const Position before = pos;
    EXPECT_EQ(outcome_test(pos), 1);
    const int32_t for_minus = static_eval(pos);
    // A strict inequality also rules out zero, for which the sign check below would hold
    // trivially.
    EXPECT_LT(for_minus, 0);
    EXPECT_TRUE(test::same_position(pos, before));
    Position plus_view = pos;
    // Only the side changes; the counters and move_count of 7 stay, so the score must be exactly
    // negated.
    plus_view.side_to_move = 1;
    EXPECT_EQ(static_eval(plus_view), -for_minus);
}
