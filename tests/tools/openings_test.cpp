// Openings files: offsets from the centre read as points, comments and blank lines skipped,
// every kind of bad line refused with its line number; and the built-in openings are sound.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "openings.h"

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

TEST(Openings, BuiltInOpeningsAreShortDistinctAndNearTheCentre) {
    std::vector<Opening> openings;
    std::string error;
    ASSERT_TRUE(parse_openings(builtin_openings_15(), 15, openings, error)) << error;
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
    }
}

}  // namespace
}  // namespace quintet::selfplay
