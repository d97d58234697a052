// Openings files: offsets from the centre and letters with rows read as points, comments and
// blank lines skipped, every kind of bad line refused with its line number; the board's eight
// symmetries; and the built-in openings of each rule are sound under it.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "openings.h"
#include "position/rules.h"
#include "rule_games.h"

namespace quintet::selfplay {
namespace {

std::vector<std::pair<int, int>> pairs_of(const Opening& opening) {
    std::vector<std::pair<int, int>> out;
    for (const match::Point p : opening) out.emplace_back(p.x, p.y);
    return out;
}

TEST(Openings, OffsetsFromTheCentreInTheirOrder) {
    const std::string text = "# two openings\n\n  0,0, 1,0 \r\n#-1,-1\n-1,-2,1,1 , 7,-7\n-7,7, 7,7";
    std::vector<Opening> openings;
    std::string error;
    ASSERT_TRUE(parse_openings(text, 15, openings, error)) << error;
    ASSERT_EQ(openings.size(), 3u);
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pairs_of(openings[0]), (P{{7, 7}, {8, 7}}));
    EXPECT_EQ(pairs_of(openings[1]), (P{{6, 5}, {8, 8}, {14, 0}}));
    EXPECT_EQ(pairs_of(openings[2]), (P{{0, 14}, {14, 14}}));
    // The centre of an even board is size / 2.
    ASSERT_TRUE(parse_openings("0,0, -3,2", 6, openings, error)) << error;
    EXPECT_EQ(pairs_of(openings[0]), (P{{3, 3}, {0, 5}}));
}

TEST(Openings, LettersAndRowsFromTheBottomLeft) {
    // h8 is the centre of 15x15; rows count up from the bottom, so h9 is above it (y 6).
    std::vector<Opening> openings;
    std::string error;
    ASSERT_TRUE(parse_openings("h8i9j10\nH8 I9, j10\n\na15 o1\n0,-1, 1,1", 15, openings, error)) << error;
    using P = std::vector<std::pair<int, int>>;
    ASSERT_EQ(openings.size(), 4u);
    EXPECT_EQ(pairs_of(openings[0]), (P{{7, 7}, {8, 6}, {9, 5}}));
    EXPECT_EQ(pairs_of(openings[1]), pairs_of(openings[0]));
    EXPECT_EQ(pairs_of(openings[2]), (P{{0, 0}, {14, 14}}));
    EXPECT_EQ(pairs_of(openings[3]), (P{{7, 6}, {8, 8}}));
    // On a 20x20 board the same letters are other points.
    ASSERT_TRUE(parse_openings("h8", 20, openings, error)) << error;
    EXPECT_EQ(pairs_of(openings[0]), (P{{7, 12}}));
}

TEST(Openings, BadLinesAreRefusedWithTheirNumber) {
    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad cases[] = {
        {"0,0\n0,0, 1", "line 2: an odd count of numbers (offsets come in pairs dx,dy)"},
        {"0,0,, 1,1", "line 1: a number is missing"},
        {"0,0, 1,1,", "line 1: a number is missing"},
        {"0,0 1,1", "line 1: \"0 1\" is not a whole number"},
        {"0,0, +1,1", "line 1: \"+1\" is not a whole number"},
        {"0,0, 99999999999,1", "line 1: \"99999999999\" is not a whole number"},
        {"# blank\n\n0,0, 8,0", "line 3: stone 2 (8,0) is off the 15x15 board"},
        {"0,0, 0,-8", "line 1: stone 2 (0,-8) is off the 15x15 board"},
        {"0,0, 1,1, 0,0", "line 1: stone 3 (0,0) is on a point given before"},
        {"0,0, 0,1, 1,0, 1,1, 2,0, 2,1, 3,0, 3,1, -1,0", "line 1: stone 9 (-1,0) makes five in a row"},
        {"h8 i", "line 1: \"i\" has no row number"},
        // A line is one notation or the other, as its first character says.
        {"-1,0, a1", "line 1: \"a1\" is not a whole number"},
        {"h8 7,7", "line 1: \"7\" is not a column letter"},
        {"h8 p8", "line 1: stone 2 (p8) is off the 15x15 board"},
        {"h8 h0", "line 1: stone 2 (h0) is off the 15x15 board"},
        {"h8 h16", "line 1: stone 2 (h16) is off the 15x15 board"},
        {"h8 i9 h8", "line 1: stone 3 (h8) is on a point given before"},
        {"# nothing\n\n", "no opening in the file"},
        {"", "no opening in the file"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Opening> openings;
        std::string error;
        EXPECT_FALSE(parse_openings(c.text, 15, openings, error));
        EXPECT_EQ(error, c.error);
    }
}

// An opening is a position of a game under the rule it is played by: no stone of it may win
// or be Black's on a forbidden point.
TEST(Openings, AreRefusedWhenAStoneWinsOrIsForbiddenUnderTheRule) {
    // The sixes and the double three of rule_games.h, their last stone included.
    const std::string black_six = test::offsets_from_centre(test::BlackSix, test::BlackSix.size());
    const std::string white_six = test::offsets_from_centre(test::WhiteSix, test::WhiteSix.size());
    const std::string double_three = test::offsets_from_centre(test::BlackDoubleThree, test::BlackDoubleThree.size());
    struct Case {
        const std::string& text;
        Rule rule;
        const char* error;  // "" when the opening is kept
    };
    const Case cases[] = {
        {black_six, Rule::Freestyle, "line 1: stone 11 (-1,0) makes five in a row"},
        {black_six, Rule::Standard, ""},
        {black_six, Rule::Renju, "line 1: stone 11 (-1,0) is on a forbidden point (overline)"},
        {white_six, Rule::Freestyle, "line 1: stone 12 (-1,0) makes five in a row"},
        {white_six, Rule::Standard, ""},
        {white_six, Rule::Renju, "line 1: stone 12 (-1,0) makes five in a row"},
        {double_three, Rule::Freestyle, ""},
        {double_three, Rule::Standard, ""},
        {double_three, Rule::Renju, "line 1: stone 9 (0,0) is on a forbidden point (double three)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + ", " + rule_name(c.rule));
        std::vector<Opening> openings;
        std::string error;
        EXPECT_EQ(parse_openings(c.text, 15, openings, error, c.rule), *c.error == 0);
        EXPECT_EQ(error, c.error);
    }
}

TEST(Openings, TheBoardsSymmetriesMapEveryStone) {
    using P = std::vector<std::pair<int, int>>;
    // (8,7) is right of the centre of 15x15 and (7,5) two above it.
    const Opening opening = {{8, 7}, {7, 5}};
    const P images[Symmetries] = {
        {{8, 7}, {7, 5}}, {{7, 8}, {9, 7}}, {{6, 7}, {7, 9}}, {{7, 6}, {5, 7}},
        {{6, 7}, {7, 5}}, {{8, 7}, {7, 9}}, {{7, 8}, {5, 7}}, {{7, 6}, {9, 7}},
    };
    for (int s = 0; s < Symmetries; ++s) {
        SCOPED_TRACE(symmetry_name(s));
        EXPECT_EQ(pairs_of(transformed(opening, 15, s)), images[s]);
    }
    // On an even board the centre is between points, and every image stays on the board.
    EXPECT_EQ(pairs_of(transformed({{0, 0}, {3, 1}}, 6, 1)), (P{{5, 0}, {4, 3}}));
    EXPECT_EQ(pairs_of(transformed({{0, 0}, {3, 1}}, 6, 2)), (P{{5, 5}, {2, 4}}));

    // An opening that a symmetry leaves as it is has fewer distinct images.
    struct Case {
        Opening opening;
        std::vector<int> symmetries;
    };
    const Case cases[] = {
        {{{7, 7}}, {0}},
        {{{7, 7}, {8, 8}}, {0, 1, 2, 3}},
        {{{7, 7}, {8, 7}}, {0, 1, 2, 3}},
        {{{8, 7}, {7, 5}}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(pairs_of(c.opening)));
        EXPECT_EQ(distinct_symmetries(c.opening, 15), c.symmetries);
    }
}

// Each rule's built-in openings: its own file (the heading names the rule), short, distinct,
// near the centre, and a position of a game under the rule as the rules module judges it
// stone by stone: no stone completes a winning line, and none of Black's is on a point
// forbidden to it.
TEST(Openings, BuiltInOpeningsOfEachRuleAreSoundUnderIt) {
    const struct {
        Rule rule;
        const char* heading;
    } cases[] = {
        {Rule::Freestyle, "# Openings for the 15x15 board, made by selfplay --make-openings "},
        {Rule::Standard, "# Openings for standard on the 15x15 board, made by selfplay --make-openings "},
        {Rule::Renju, "# Openings for renju on the 15x15 board, made by selfplay --make-openings "},
    };
    std::set<std::string_view> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(rule_name(c.rule));
        const std::string_view text = builtin_openings_15(c.rule);
        EXPECT_EQ(text.substr(0, std::string_view(c.heading).size()), c.heading);
        EXPECT_TRUE(texts.insert(text).second) << "another rule's openings";
        std::vector<Opening> openings;
        std::string error;
        ASSERT_TRUE(parse_openings(text, 15, openings, error, c.rule)) << error;
        EXPECT_GE(openings.size(), 24u);
        std::set<std::vector<std::pair<int, int>>> seen;
        for (const Opening& opening : openings) {
            const auto points = pairs_of(opening);
            SCOPED_TRACE(testing::PrintToString(points));
            EXPECT_GE(opening.size(), 2u);
            EXPECT_LE(opening.size(), 5u);
            for (const auto& [x, y] : points) {
                EXPECT_LE(std::abs(x - 7), 3);
                EXPECT_LE(std::abs(y - 7), 3);
            }
            EXPECT_TRUE(seen.insert(points).second) << "listed twice";

            std::vector<int8_t> cells(15 * 15, 0);
            const StoneGrid grid{cells.data(), 15, 15};
            for (size_t i = 0; i < points.size(); ++i) {
                const auto [x, y] = points[i];
                const int colour = i % 2 == 0 ? 1 : -1;
                if (colour == 1) {
                    EXPECT_EQ(forbidden_kind(grid, c.rule, x, y), Forbidden::None) << "stone " << i + 1;
                }
                EXPECT_FALSE(wins_at(grid, c.rule, x, y, colour)) << "stone " << i + 1;
                cells[static_cast<size_t>(x * 15 + y)] = static_cast<int8_t>(colour);
            }
        }
    }
}

}  // namespace
}  // namespace quintet::selfplay
