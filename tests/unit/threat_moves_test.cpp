#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "position/position.h"
#include "protocol/settings.h"
#include "test_support.h"
#include "threats/threat_moves.h"

using namespace quintet;

namespace {

using Filter = void (*)(const Position&, MoveList&);

// Positions (side to move first in each comment), all played from the empty board.
// +1 to move, simple four 7,4..7,7 closed at 7,3 by side -1.
const char* const OwnFour = "7,4 0,0 7,5 0,2 7,6 0,4 7,7 7,3";
// +1 to move, open four 7,4..7,7.
const char* const OwnOpenFour = "7,4 0,0 7,5 0,2 7,6 0,4 7,7 14,14";
// +1 to move with a four 7,4..7,7 (closed at 7,3); -1 has a four 8,3..8,6 closed at 8,2.
const char* const BothFours = "8,2 8,3 7,4 8,4 7,5 8,5 7,6 7,3 7,7 8,6";
// +1 to move; -1 has a four 8,3..8,6 closed at 8,2, open at 8,7.
const char* const OtherFour = "8,2 8,3 0,0 8,4 0,14 8,5 14,0 8,6";
// +1 to move; -1 has two separate fours (rows 8 and 10).
const char* const OtherTwoFours = "8,2 8,3 0,0 8,4 0,14 8,5 14,0 8,6 10,2 10,3 14,7 10,4 14,10 10,5 4,14 10,6";
// +1 to move with an open three 7,4..7,6; -1 has a four 8,3..8,6 closed at 8,2.
const char* const OtherFourOwnOpenThree = "8,2 8,3 7,4 8,4 7,5 8,5 7,6 8,6";
// +1 to move with an open three 7,6..7,8.
const char* const OwnOpenThree = "7,7 0,0 7,6 0,14 7,8 14,0";
// +1 to move; both sides have an open three, +1 7,6..7,8 and -1 9,6..9,8.
const char* const BothOpenThrees = "7,6 9,6 7,7 9,7 7,8 9,8";
// +1 to move; -1 has an open three 7,6..7,8; +1 has a three 2,2..2,4 closed at 2,1 and the
// open twos 5,5 6,5 and 2,2 .. 5,5.
const char* const OtherOpenThreeOwnThreeAndTwos = "2,2 7,6 2,3 7,7 5,5 2,1 6,5 12,0 2,4 7,8";
// As above without the open twos: +1's only line is the closed three.
const char* const OtherOpenThreeOwnThree = "2,2 7,6 2,3 7,7 2,4 2,1 12,12 7,8";
// +1 to move; -1 has an open three 7,7..7,9; +1 has two closed threes, rows 2 and 10.
const char* const OtherOpenThreeOwnTwoThrees = "2,2 2,1 2,3 10,1 2,4 14,14 10,2 6,14 10,3 7,7 10,4 7,8 0,8 7,9";
// +1 to move; -1 has an open three 7,6..7,8 and +1 no three.
const char* const OtherOpenThree = "12,12 7,6 0,8 7,7 4,0 7,8";
// +1 to move, quiet, with the open twos 5,5 6,5 and 10,10 . 10,12.
const char* const TwoOpenTwos = "5,5 0,0 6,5 0,14 10,10 14,0 10,12 14,14";
// +1 to move, quiet, with the single open two 5,5 6,5.
const char* const OneOpenTwo = "5,5 0,0 6,5 0,14";
// +1 to move, quiet, with a closed three 2,2..2,4 and the open two 10,10 10,11.
const char* const ClosedThreeAndOpenTwo = "2,2 2,1 2,3 14,14 2,4 0,14 10,10 14,7 10,11 14,0";

struct FilterCase {
    const char* name;
    Filter filter;
    const char* moves;
    const char* candidates;  // nullptr: every empty point
    const char* kept;        // in the order of the candidates; "" for none
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name << " [" << c.moves << "]"; }

const FilterCase filter_cases[] = {
    // attack_moves_threes
    {"threes own four makes five", attack_moves_threes, OwnFour, nullptr, "7,8"},
    {"threes own four, no five", attack_moves_threes, OwnFour, "7,9 6,8 3,3", ""},
    {"threes own open four", attack_moves_threes, OwnOpenFour, nullptr, "7,3 7,8"},
    {"threes own four before other four", attack_moves_threes, BothFours, nullptr, "7,8"},
    {"threes other four is blocked", attack_moves_threes, OtherFour, nullptr, "8,7"},
    {"threes other four before own open three", attack_moves_threes, OtherFourOwnOpenThree, nullptr, "8,7"},
    {"threes two other fours", attack_moves_threes, OtherTwoFours, nullptr, ""},
    {"threes own open three to open four", attack_moves_threes, OwnOpenThree, nullptr, "7,5 7,9"},
    {"threes own open three before other open three", attack_moves_threes, BothOpenThrees, nullptr, "7,5 7,9"},
    // 7,5 blocks and makes the open three 5,5..7,5; 7,9 only blocks; 4,5 only makes a three.
    {"threes other open three", attack_moves_threes, OtherOpenThreeOwnThreeAndTwos, "2,5 2,6 4,5 7,4 7,5 7,9",
     "2,5 2,6 7,5"},
    {"threes other open three keeps order", attack_moves_threes, OtherOpenThreeOwnThreeAndTwos, "7,9 7,5 2,6 4,5 2,5",
     "7,5 2,6 2,5"},
    // The four uses up the only three: one line of kinds open two .. four is not enough.
    {"threes other open three, four without a second line", attack_moves_threes, OtherOpenThreeOwnThree,
     "2,5 2,6 7,5 7,9", ""},
    {"threes other open three, four beside a second three", attack_moves_threes, OtherOpenThreeOwnTwoThrees,
     "2,5 10,5 7,6 7,10 3,3", "2,5 10,5"},
    // 9,5 gives only a closed three, 12,12 nothing.
    {"threes quiet open threes", attack_moves_threes, TwoOpenTwos, "4,5 7,5 10,11 9,5 12,12 3,5", "4,5 7,5 10,11 3,5"},
    {"threes quiet open three without a second line", attack_moves_threes, OneOpenTwo, "4,5 7,5 3,5", ""},
    {"threes quiet fours and open threes", attack_moves_threes, ClosedThreeAndOpenTwo, "2,5 2,6 10,12 10,9 7,7",
     "2,5 2,6 10,12 10,9"},

    // attack_moves_fours
    {"fours own four makes five", attack_moves_fours, OwnFour, nullptr, "7,8"},
    {"fours own four, no five", attack_moves_fours, OwnFour, "7,9 6,8 3,3", ""},
    {"fours own open four", attack_moves_fours, OwnOpenFour, nullptr, "7,3 7,8"},
    {"fours own four before other four", attack_moves_fours, BothFours, nullptr, "7,8"},
    {"fours other four empties the list", attack_moves_fours, OtherFour, nullptr, ""},
    {"fours other four before own open three", attack_moves_fours, OtherFourOwnOpenThree, nullptr, ""},
    {"fours own open three to open four", attack_moves_fours, OwnOpenThree, nullptr, "7,5 7,9"},
    {"fours own open three keeps order", attack_moves_fours, OwnOpenThree, "7,9 7,4 7,5", "7,9 7,5"},
    // The other side's open three is not looked at: no blocks, fours while a three remains.
    {"fours four beside a second three", attack_moves_fours, OtherOpenThreeOwnTwoThrees,
     "2,5 2,6 10,5 10,6 7,6 7,10 3,3", "2,5 2,6 10,5 10,6"},
    {"fours four beside a second three keeps order", attack_moves_fours, OtherOpenThreeOwnTwoThrees,
     "10,6 2,5 7,6 10,5 2,6", "10,6 2,5 10,5 2,6"},
    {"fours four using up the only three", attack_moves_fours, OtherOpenThreeOwnThree, "2,5 2,6 7,5", ""},
    {"fours open threes do not count", attack_moves_fours, TwoOpenTwos, "4,5 7,5 10,11", ""},

    // defence_moves (the side to move defends)
    {"defence own four", defence_moves, OwnFour, nullptr, ""},
    {"defence own four before attacker four", defence_moves, BothFours, nullptr, ""},
    {"defence attacker four is blocked", defence_moves, OtherFour, nullptr, "8,7"},
    {"defence attacker four before own open three", defence_moves, OtherFourOwnOpenThree, nullptr, "8,7"},
    {"defence two attacker fours", defence_moves, OtherTwoFours, nullptr, ""},
    {"defence own open three", defence_moves, OwnOpenThree, nullptr, ""},
    {"defence own open three against an open three", defence_moves, BothOpenThrees, nullptr, ""},
    {"defence attacker has no open three", defence_moves, OneOpenTwo, nullptr, ""},
    {"defence attacker has one stone", defence_moves, "7,7", nullptr, ""},
    // 7,4 and 7,10 leave the open three standing.
    {"defence blocks the open three", defence_moves, OtherOpenThree, nullptr, "7,5 7,9"},
    {"defence blocks or makes a four", defence_moves, OtherOpenThreeOwnThree, nullptr, "2,5 2,6 7,5 7,9"},
    {"defence keeps order", defence_moves, OtherOpenThreeOwnThree, "7,9 7,4 2,6 7,5 2,5 12,13", "7,9 2,6 7,5 2,5"},
};

}  // namespace

class ThreatFilters : public testing::TestWithParam<FilterCase> {};

TEST_P(ThreatFilters, KeepWhatTheNodeRuleCallsFor) {
    const FilterCase& c = GetParam();
    test::fresh_engine_state();
    Position pos;
    test::play(pos, c.moves);
    const MoveList input = c.candidates ? test::tagged(c.candidates) : test::every_empty_point(pos);
    const MoveList expected = test::entries_at(input, c.kept);
    const Position before = pos;

    MoveList list = input;
    c.filter(pos, list);

    EXPECT_EQ(test::list_text(list), test::list_text(expected));
    EXPECT_TRUE(test::same_position(pos, before));
}

INSTANTIATE_TEST_SUITE_P(Rules, ThreatFilters, testing::ValuesIn(filter_cases), test::by_case_name);

TEST(ThreatFiltersEmpty, EmptyListStaysEmptyUnderEveryRule) {
    const char* const positions[] = {OwnFour,        OtherFour,   OwnOpenThree, OtherOpenThreeOwnThree,
                                     OtherOpenThree, TwoOpenTwos, "7,7"};
    const Filter filters[] = {attack_moves_threes, attack_moves_fours, defence_moves};
    for (const char* moves : positions) {
        for (Filter filter : filters) {
            SCOPED_TRACE(moves);
            test::fresh_engine_state();
            Position pos;
            test::play(pos, moves);
            const Position before = pos;
            MoveList list;
            filter(pos, list);
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(test::same_position(pos, before));
        }
    }
}

// Only the four lines through the point count, from zero; the colour that is not c sees the
// point as a blocking stone.
TEST(ThreatOrderScore, CountsTheFourLinesThroughThePoint) {
    struct Case {
        const char* moves;
        int x, y, colour;
        int32_t expected;
    };
    const Case cases[] = {
        // Four open ones of weight 4.
        {"", 7, 7, 1, 16},
        {"", 7, 7, -1, 16},
        // Open two (16) and three open ones; side -1's lines through the +1 stone hold nothing.
        {"7,7", 7, 8, 1, 28},
        // Side -1: a closed one against the stone (1) and three open ones; side +1's half window
        // [x.....] behind the blocking stone is a closed one, halved away.
        {"7,7", 7, 8, -1, 13},
        // Side -1: four open ones; side +1: an open one (4), halved to 2.
        {"7,7", 7, 9, -1, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "after '" << c.moves << "' at " << c.x << "," << c.y << " colour "
                                        << c.colour);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        const Position before = pos;
        EXPECT_EQ(threat_order_score(pos, static_cast<int8_t>(c.x), static_cast<int8_t>(c.y), c.colour), c.expected);
        EXPECT_TRUE(test::same_position(pos, before));
    }
}
