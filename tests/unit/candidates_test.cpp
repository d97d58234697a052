#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>

#include "position/candidates.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "test_support.h"

using namespace quintet;

// After one +1 stone at (7,7) side -1 gets 13 + 40/2 beside it and 16 + 40/2 one point further.
TEST(ScorePoint, OneStoneExample) {
    struct Case {
        int x, y, side;
        int32_t expected;
    };
    const Case cases[] = {{7, 8, -1, 33}, {7, 9, -1, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " side " << c.side);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, "7,7");
        const Position before = pos;
        EXPECT_EQ(score_point(pos, c.x, c.y, c.side), c.expected);
        EXPECT_TRUE(test::same_position(pos, before));
    }
}

// The opponent's half is an arithmetic shift: an odd negative sum rounds down, not toward zero.
// No short game gives a negative opponent sum, so one counter is lowered by hand.
TEST(ScorePoint, NegativeOpponentSumRoundsDown) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7");
    // Opponent sum at (7,8) is 40; lowering side +1's One counter by 41 makes it -1.
    pos.threats[0][One] = static_cast<int8_t>(pos.threats[0][One] - 41);
    EXPECT_EQ(score_point(pos, 7, 8, -1), 13 - 1);
}

namespace {

struct FilterCase {
    const char* name;
    const char* moves;
    const char* candidates;  // nullptr: every empty point
    const char* kept;        // nullptr: the list comes back unchanged
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name << " [" << c.moves << "]"; }

// Each threat rule of the filter, its keep test and its fall-back, plus the order in
// which the rules are tried.
const FilterCase filter_cases[] = {
    // Side to move has a simple four (7,4..7,7 closed at 7,3): only the five stays.
    {"own four", "7,4 0,0 7,5 0,2 7,6 0,4 7,7 7,3", nullptr, "7,8"},
    {"own four, no five among the candidates", "7,4 0,0 7,5 0,2 7,6 0,4 7,7 7,3", "7,9 6,8 3,3", nullptr},
    // An open four counts like a four: both ends make five.
    {"own open four", "7,4 0,0 7,5 0,2 7,6 0,4 7,7 14,14", nullptr, "7,3 7,8"},
    // Both sides have a four: making five comes before blocking (8,7).
    {"own four before opponent four", "8,2 8,3 7,4 8,4 7,5 8,5 7,6 7,3 7,7 8,6", nullptr, "7,8"},
    // Opponent's four 8,3..8,6 is closed at 8,2: only 8,7 takes it away.
    {"opponent four", "8,2 8,3 0,0 8,4 0,14 8,5 14,0 8,6", nullptr, "8,7"},
    // Two separate opponent fours: no single point removes both.
    {"two opponent fours", "8,2 8,3 0,0 8,4 0,14 8,5 14,0 8,6 10,2 10,3 14,7 10,4 14,10 10,5 4,14 10,6", nullptr,
     nullptr},
    // Opponent four outranks the own open three at 7,4..7,6.
    {"opponent four before own open three", "8,2 8,3 7,4 8,4 7,5 8,5 7,6 8,6", nullptr, "8,7"},
    // An opponent open four without a simple four is not blocked by the four rule; the quiet
    // rule applies and keeps the open twos with 2,10.
    {"opponent open four is not a four", "0,0 8,3 0,14 8,4 2,10 8,5 14,0 8,6", "8,2 8,7 2,11 2,12 12,12", "2,11 2,12"},
    // Own open three 7,6..7,8: 7,4 and 7,10 make only a four.
    {"own open three", "7,7 0,0 7,6 0,14 7,8 14,0", nullptr, "7,5 7,9"},
    {"own open three, no open four among the candidates", "7,7 0,0 7,6 0,14 7,8 14,0", "7,4 7,10 3,3", nullptr},
    // Opponent open three 7,6..7,8 against the own closed three 2,2..2,4: blocks plus own fours.
    // 7,4 and 7,10 leave the open three standing.
    {"opponent open three, own three", "2,2 7,6 2,3 7,7 2,4 2,1 12,12 7,8", nullptr, "2,5 2,6 7,5 7,9"},
    {"opponent open three, own three, nothing answers", "2,2 7,6 2,3 7,7 2,4 2,1 12,12 7,8", "7,4 7,10 12,13", nullptr},
    {"opponent open three, no own three", "12,12 7,6 0,8 7,7 4,0 7,8", nullptr, "7,5 7,9"},
    {"opponent open three, no own three, no block", "12,12 7,6 0,8 7,7 4,0 7,8", "7,4 7,10 12,13", nullptr},
    // Quiet: the edge two 0,0 0,1 can only become closed threes.
    {"quiet, closed threes", "0,0 14,14 0,1 14,7", nullptr, "0,2 0,3 0,4"},
    // Quiet: open twos with 7,7 at distance 1 to 3 stay, distance 4 gives only a closed two.
    {"quiet, open twos", "7,7 0,0", "7,8 7,10 7,11 9,8 5,5 0,14", "7,8 7,10 5,5"},
    // Side -1 has no stone: nothing it plays makes a two.
    {"quiet, nothing develops", "7,7", "7,8 8,8 6,6", nullptr},
    // An opponent open two ends the rules: 3,4 would make an own open two but is not looked at.
    {"opponent open two", "7,7 3,3 7,8", "3,4 3,5 10,10", nullptr},
    // An own closed three without any other threat: 0,3 makes a four but nothing is looked at.
    {"own closed three", "0,0 14,14 0,1 14,7 0,2 7,0", "0,3 5,5 5,6", nullptr},
};

}  // namespace

class FilterCandidates : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterCandidates, KeepsWhatTheThreatRuleCallsFor) {
    const FilterCase& c = GetParam();
    test::fresh_engine_state();
    Position pos;
    test::play(pos, c.moves);
    const MoveList input = c.candidates ? test::tagged(c.candidates) : test::every_empty_point(pos);
    const MoveList expected = c.kept ? test::entries_at(input, c.kept) : input;
    const Position before = pos;

    MoveList list = input;
    filter_candidates(pos, list);

    EXPECT_EQ(test::list_text(list), test::list_text(expected));
    EXPECT_TRUE(test::same_position(pos, before));
}

INSTANTIATE_TEST_SUITE_P(Rules, FilterCandidates, testing::ValuesIn(filter_cases), test::by_case_name);

TEST(FilterCandidatesEmpty, EmptyListStaysEmpty) {
    const char* positions[] = {"7,4 0,0 7,5 0,2 7,6 0,4 7,7 7,3", "7,7 0,0 7,6 0,14 7,8 14,0", "7,7 0,0",
                               "7,7 3,3 7,8"};
    for (const char* moves : positions) {
        SCOPED_TRACE(moves);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, moves);
        MoveList list;
        filter_candidates(pos, list);
        EXPECT_TRUE(list.empty());
    }
}

// The root list is the influence scan scored for the side to move, then filtered, not sorted.
TEST(RootCandidates, OpenThreeLeavesTheTwoOpenFourPoints) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7 0,0 7,6 0,14 7,8 14,0");
    const Position before = pos;
    const MoveList roots = root_candidates(pos);
    ASSERT_EQ(roots.size(), 2u) << test::list_text(roots);
    EXPECT_EQ(roots[0].move, (Move{7, 5}));
    EXPECT_EQ(roots[1].move, (Move{7, 9}));
    for (const ScoredMove& m : roots) EXPECT_EQ(m.score, score_point(pos, m.move.x, m.move.y, 1));
    EXPECT_TRUE(test::same_position(pos, before));
}

// An opponent stone weighs 2 next to it and 1 one point further, so only its 8 neighbours
// reach 2; nothing develops for side -1, so the filter leaves them all.
TEST(RootCandidates, OneOpponentStoneGivesItsNeighboursInScanOrder) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7");
    const MoveList roots = root_candidates(pos);
    const Move expected[] = {{6, 6}, {6, 7}, {6, 8}, {7, 6}, {7, 8}, {8, 6}, {8, 7}, {8, 8}};
    ASSERT_EQ(roots.size(), std::size(expected)) << test::list_text(roots);
    for (size_t i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(roots[i].move, expected[i]) << i;
        EXPECT_EQ(roots[i].score, score_point(pos, expected[i].x, expected[i].y, -1)) << i;
    }
}

// The near points of a position are read from the stones' rows; they must be exactly the
// empty points whose proximity is at least 2, in scan order, on any board and near its edges.
TEST(NearPoints, AreTheEmptyPointsOfProximityTwoOrMore) {
    const struct {
        int size;
        const char* moves;
    } cases[] = {
        {15, "7,7"},
        {15, "0,0"},
        {15, "7,7 7,9"},          // two steps apart on a ray: the point between has 1 + 1
        {15, "7,7 9,9 5,9 9,5"},  // two-step points shared by several stones
        {15, "0,0 14,14 0,14 14,0 7,0 0,7"},
        {6, "0,0 5,5 2,3 3,2 1,4 4,1 0,5 5,0 2,2 3,3"},
        {30, "0,0 29,29 15,15 15,17 17,15 28,1 1,28 29,0"},
        {20, "10,10 10,11 11,10 9,9 12,12 8,8 10,13 13,10 7,10 10,7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        test::fresh_engine_state(c.size);
        Position pos;
        test::play(pos, c.moves);
        MoveList expected;
        for (int x = 0; x < c.size; ++x) {
            for (int y = 0; y < c.size; ++y) {
                if (pos.cells[x][y] == 0 && pos.proximity[x][y] >= 2) {
                    expected.push_back(ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, 0});
                }
            }
        }
        MoveList found(BoardCells);
        found.resize(collect_near_points(pos, found.data()));
        EXPECT_EQ(test::list_text(found), test::list_text(expected));
    }
}
