#include <gtest/gtest.h>

#include <string>

#include "position/line_tables.h"
#include "position/threat_summary.h"
#include "test_support.h"

using namespace quintet;

namespace {

// Window code of a pattern such as "..xx..": a leading 1, then one bit per cell,
// the first cell in the highest bit.
int code_of(const std::string& pattern) {
    int code = 1;
    for (char c : pattern) code = (code << 1) | (c == 'x' ? 1 : 0);
    return code;
}

// The same window read from the other end.
int mirror_code(int code) {
    int len = 0;
    while ((code >> (len + 1)) != 0) ++len;
    int mirrored = 1;
    for (int p = 0; p < len; ++p) mirrored = (mirrored << 1) | ((code >> p) & 1);
    return mirrored;
}

struct WindowCase {
    const char* pattern;
    int kind;  // -1: the window counts for no kind
};

// The telling values of the window rule, the split cases and their ties included.
const WindowCase TellingWindows[] = {
    {".....x.....", OpenOne},   {"x.....", One},       {"x...x", Two},
    {"..xx..", OpenTwo},        {".x..x.", OpenTwo},   {".xxx.", Three},  // five cells leave no room for an open form
    {"..xxx.", OpenThree},      {".x.xx.", OpenThree}, {"xxxx.", Four},
    {"x.xxx.", Four},           {".xxx.x.", Four},     {"xxx.xxx", Four},
    {".xxxx.", OpenFour},       {"x.xxx.x", OpenFour}, {"xx.xx.xx", OpenFour},
    {"xxxxxx", Five},           {"xxxxx......", Five}, {"x.....x", -1},
    {"xxx...xxx", -1},          {"xxxxx.....x", -1},  // split first: the five cannot share a line with the point
    {".x....x..", OpenOne},     {"x.x...xx.", Two},   // c - a = 6: the open two on the right is ignored
    {"..xxx..x.x.", Three},                           // tie c - a = d - b = 5: the left side gives way
    {".x.x..xxx..", OpenThree}, {".xxxx.x..x.", Four}, {".x..x.xxxx.", OpenFour},
};

TEST(WindowKindTable, TellingWindows) {
    test::fresh_engine_state();
    for (const WindowCase& c : TellingWindows) {
        SCOPED_TRACE(std::string("[") + c.pattern + "]");
        EXPECT_EQ(WindowKindTable[code_of(c.pattern)], c.kind);
    }
}

TEST(WindowKindTable, WindowsShorterThanFiveCountNothing) {
    test::fresh_engine_state();
    for (int code = 0; code < 32; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(WindowKindTable[code], -1);
    }
}

// The half windows of a split line are looked up nearest cell first, so short
// windows must not depend on the direction they are read in.
TEST(WindowKindTable, ShortWindowsMatchTheirMirror) {
    test::fresh_engine_state();
    for (int code = 1; code < 128; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(WindowKindTable[code], WindowKindTable[mirror_code(code)]);
    }
}

struct BackCase {
    const char* walk;    // cells as the backward walk reads them: the point first, then outward
    const char* behind;  // the cells behind the point in line order
};

TEST(BackHalfTable, ReversesTheWalkAndDropsThePoint) {
    test::fresh_engine_state();
    EXPECT_EQ(BackHalfTable[0], 0);
    EXPECT_EQ(BackHalfTable[1], 0);
    const BackCase cases[] = {
        {".", ""},           {"x", ""},           {"x.", "."},         {".x", "x"},
        {".x.", ".x"},       {"x.x", "x."},       {".xx..", "..xx"},   {"x.x.xx", "xx.x."},
        {"xxxxxx", "xxxxx"}, {"......", "....."}, {"....x.", ".x..."},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(std::string("walk [") + c.walk + "]");
        EXPECT_EQ(BackHalfTable[code_of(c.walk)], code_of(c.behind));
    }
}

}  // namespace
