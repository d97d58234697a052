#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "position/line_analysers.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "search/evaluation.h"
#include "test_support.h"

using namespace quintet;

namespace {

// Each rule and colour, and whether that colour wins only with exactly five.
struct RuleColour {
    Rule rule;
    int colour;
    bool exact;
};
const RuleColour rule_colours[] = {
    {Rule::Freestyle, 1, false}, {Rule::Freestyle, -1, false}, {Rule::Standard, 1, true},
    {Rule::Standard, -1, true},  {Rule::Renju, 1, true},       {Rule::Renju, -1, false},
};

std::string trace(const RuleColour& rc) {
    return std::string(rule_name(rc.rule)) + ", colour " + std::to_string(rc.colour);
}

struct LineCase {
    const char* name;
    const char* own;                        // the colour's stones
    const char* other;                      // the other colour's
    int x, y;                               // the point the colour plays
    int fives[2], fours[2], open_fours[2];  // [0] where five or more wins, [1] where exactly five does
};

// The kinds of the colour's windows through a point of row 7 once its stone is there (the
// row's window; the other lines through the point hold that stone alone).
const LineCase line_cases[] = {
    {"XX.XXX: the gap makes six", "7,2 7,3 7,5 7,6 7,7", "", 7, 4, {1, 0}, {0, 0}, {0, 0}},
    {"XXXX.: exactly five", "7,2 7,3 7,4 7,5", "", 7, 6, {1, 1}, {0, 0}, {0, 0}},
    {"OXXXX.X: the only completion makes six", "7,2 7,3 7,4 7,7", "7,1", 7, 5, {0, 0}, {1, 0}, {0, 0}},
    {".XXXX.X: one end of the straight four makes six", "7,2 7,3 7,4 7,7", "", 7, 5, {0, 0}, {0, 1}, {1, 0}},
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class RuleLines : public testing::TestWithParam<LineCase> {};

TEST_P(RuleLines, AStoneAddsWhatWinsUnderTheRule) {
    const LineCase& c = GetParam();
    for (const RuleColour& rc : rule_colours) {
        SCOPED_TRACE(trace(rc));
        test::fresh_engine_state();
        settings.rule = rc.rule;
        Position pos;
        if (rc.colour == 1) {
            test::put_stones(pos, c.own, c.other);
        } else {
            test::put_stones(pos, c.other, c.own);
        }
        ThreatSummary after{};
        add_point_windows(after, point_effect(pos, c.x, c.y), rc.colour, rc.colour);
        const int e = rc.exact ? 1 : 0;
        EXPECT_EQ(after[Five], c.fives[e]);
        EXPECT_EQ(after[Four], c.fours[e]);
        EXPECT_EQ(after[OpenFour], c.open_fours[e]);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RuleLines, testing::ValuesIn(line_cases), test::by_case_name);

// Played move by move: a six ends the game only for a colour that wins with five or more.
TEST(RuleLines, ASixInAGameEndsItOnlyWhereItWins) {
    // The colour's stones 7,2 7,3 7,4 7,6 7,7 and then 7,5; the other colour plays row 0.
    const char* const black_six = "7,2 0,0 7,3 0,2 7,4 0,4 7,6 0,6 7,7 0,8";
    const char* const white_six = "0,0 7,2 0,2 7,3 0,4 7,4 0,6 7,6 0,8 7,7 0,10";
    for (const RuleColour& rc : rule_colours) {
        SCOPED_TRACE(trace(rc));
        test::fresh_engine_state();
        settings.rule = rc.rule;
        Position pos;
        test::play(pos, rc.colour == 1 ? black_six : white_six);
        make_move(pos, 7, 5);
        EXPECT_EQ(summary_of(pos, rc.colour)[Five], rc.exact ? 0 : 1);
        EXPECT_EQ(outcome_test(pos), rc.exact ? 0 : rc.colour);
    }
}

// A rule change reaches a position when it is cleared, and what was read under the old rule
// is not kept: the same stones read again give the new rule's kinds.
TEST(RuleLines, AClearedPositionReadsByTheNewRule) {
    test::fresh_engine_state();
    Position pos;
    test::put_stones(pos, "7,2 7,3 7,5 7,6 7,7", "");
    EXPECT_EQ(threats_after(pos, 7, 4, 1, 1)[Five], 1);
    settings.rule = Rule::Standard;
    test::put_stones(pos, "7,2 7,3 7,5 7,6 7,7", "");
    EXPECT_EQ(threats_after(pos, 7, 4, 1, 1)[Five], 0);
    settings.rule = Rule::Freestyle;
    test::put_stones(pos, "7,2 7,3 7,5 7,6 7,7", "");
    EXPECT_EQ(threats_after(pos, 7, 4, 1, 1)[Five], 1);
}

}  // namespace
