// The solver's board: what one more stone does on each point, for shapes whose answer is
// known (read off the line by hand), and kept exact through moves and take-backs (compared
// with a board built afresh from the same stones).
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "threat_board.h"

namespace quintet::solver {
namespace {

std::string cells_text(const CellSet& set) {
    std::string out;
    set.for_each([&](int c) {
        if (!out.empty()) out += ' ';
        out += std::to_string(cell_x(c)) + "," + std::to_string(cell_y(c));
    });
    return out;
}

// One row of the board (y = 7) as a shape: 'X' Black, 'O' White, '.' empty, from x = `from`.
struct ShapeCase {
    const char* name;
    const char* row;
    int from;
    const char* fives;  // Black's five-points
    // Points where a Black stone makes a five-point, and two; not asked (nullptr) once Black
    // has a five-point, where nothing reads them.
    const char* fours;
    const char* doubles;
};

const ShapeCase Shapes[] = {
    {"OpenThree", "..XXX..", 4, "", "4,7 5,7 9,7 10,7", "5,7 9,7"},
    {"BrokenThree", ".X.XX.", 4, "", "4,7 6,7 9,7", "6,7"},
    {"ClosedThree", "OXXX..", 4, "", "8,7 9,7", ""},
    {"ThreeAtTheEdge", "XXX..", 0, "", "3,7 4,7", ""},
    {"SplitThreeWithRoom", "X.X.X", 4, "", "5,7 7,7", ""},
    {"OpenTwo", "..XX..", 4, "", "", ""},
    {"ClosedFour", "OXXXX.", 4, "9,7", nullptr, nullptr},
    {"OpenFour", ".XXXX.", 4, "4,7 9,7", nullptr, nullptr},
    {"BrokenFour", "OXX.XX", 4, "7,7", nullptr, nullptr},
    {"SixWithAGap", "XXX.XX", 4, "7,7", nullptr, nullptr},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ThreatBoardShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(ThreatBoardShapes, KnowWhatOneMoreStoneDoes) {
    const ShapeCase& c = GetParam();
    ThreatBoard b;
    reset_board(b, 15);
    for (int i = 0; c.row[i] != '\0'; ++i)
        if (c.row[i] != '.') place(b, c.from + i, 7, c.row[i] == 'X' ? 1 : -1);
    const ColourThreats& black = threats_of(b, 1);
    EXPECT_EQ(cells_text(black.fives), c.fives);
    EXPECT_EQ(black.five_count, static_cast<int>(std::count(c.fives, c.fives + std::strlen(c.fives), ',')));
    if (c.fours != nullptr) {
        EXPECT_EQ(cells_text(black.fours), c.fours);
        EXPECT_EQ(cells_text(black.doubles), c.doubles);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ThreatBoardShapes, testing::ValuesIn(Shapes),
                         [](const testing::TestParamInfo<ShapeCase>& param) { return param.param.name; });

// Stones played and taken back at random, near each other; after every step both colours'
// points are as on a board that got the same stones at once.
TEST(ThreatBoard, StaysExactThroughMovesAndTakeBacks) {
    for (const int size : {7, 15, 30}) {
        SCOPED_TRACE(size);
        std::mt19937 random(static_cast<unsigned>(size));
        ThreatBoard b, fresh;
        reset_board(b, size);
        std::uniform_int_distribution<int> any(0, size - 1), coin(0, 3);
        for (int step = 0; step < 600; ++step) {
            if (b.pos->move_count > 0 && coin(random) == 0) {
                take_back(b);
            } else {
                int x = any(random), y = any(random);
                if (b.pos->move_count > 0 && coin(random) != 0) {
                    const Move last = b.pos->move_stack.back();
                    x = std::clamp(last.x + coin(random) - 2, 0, size - 1);
                    y = std::clamp(last.y + coin(random) - 2, 0, size - 1);
                }
                if (stone_at(b, x, y) != 0) continue;
                play(b, x, y);
            }
            reset_board(fresh, size);
            for (int x = 0; x < size; ++x)
                for (int y = 0; y < size; ++y)
                    if (stone_at(b, x, y) != 0) place(fresh, x, y, stone_at(b, x, y));
            for (const int colour : {1, -1}) {
                const ColourThreats& got = threats_of(b, colour);
                const ColourThreats& want = threats_of(fresh, colour);
                ASSERT_EQ(cells_text(got.fives), cells_text(want.fives)) << step;
                ASSERT_EQ(cells_text(got.fours), cells_text(want.fours)) << step;
                ASSERT_EQ(cells_text(got.doubles), cells_text(want.doubles)) << step;
                ASSERT_EQ(cells_text(got.threes), cells_text(want.threes)) << step;
                ASSERT_EQ(got.five_count, want.five_count) << step;
            }
        }
    }
}

}  // namespace
}  // namespace quintet::solver
