// The solver's board: what one more stone does on each point, for shapes whose answer is
// known (read off the line by hand), under freestyle and where only exactly five wins, and kept
// exact through moves and take-backs under each rule (compared with a board built afresh from
// the same stones); under renju, its quick answer that a point cannot be forbidden to Black
// never contradicts the rules module.
#include <gtest/gtest.h>

#include <ostream>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "renju_points.h"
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
    Rule rule = Rule::Freestyle;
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
    // Where only exactly five wins, the gap makes six: no five-point, and the fours are those
    // that make exactly five, on the far side.
    {"SixWithAGapIsNoFiveUnderStandard", "XXX.XX", 4, "", "2,7 3,7", "", Rule::Standard},
    {"SixWithAGapIsNoFiveForBlackUnderRenju", "XXX.XX", 4, "", "2,7 3,7", "", Rule::Renju},
    {"FourWithAStoneBeyondUnderStandard", "XXXX.X", 4, "3,7", nullptr, nullptr, Rule::Standard},
    {"OpenFourUnderStandard", ".XXXX.", 4, "4,7 9,7", nullptr, nullptr, Rule::Standard},
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ThreatBoardShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(ThreatBoardShapes, KnowWhatOneMoreStoneDoes) {
    const ShapeCase& c = GetParam();
    ThreatBoard b;
    reset_board(b, 15, c.rule);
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
// points are as on a board that got the same stones at once. Under renju, every point the
// rules module forbids to Black is one the board says may be forbidden.
class ThreatBoardRules : public testing::TestWithParam<Rule> {};

TEST_P(ThreatBoardRules, StayExactThroughMovesAndTakeBacks) {
    const Rule rule = GetParam();
    int forbidden_seen = 0;
    for (const int size : {7, 15, 30}) {
        SCOPED_TRACE(size);
        std::mt19937 random(static_cast<unsigned>(size));
        ThreatBoard b, fresh;
        reset_board(b, size, rule);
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
            reset_board(fresh, size, rule);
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
            if (rule != Rule::Renju) continue;
            const StoneGrid grid = engine_grid(&b.pos->cells[0][0], BoardStride, size);
            for (const ForbiddenPoint& f : forbidden_points(grid, rule)) {
                ++forbidden_seen;
                ASSERT_TRUE(black_may_be_forbidden(b, cell_of(f.x, f.y)))
                    << f.x << "," << f.y << " is forbidden (" << forbidden_name(f.kind) << ") at step " << step;
            }
            // And a point the board says no White stone can make forbidden stays allowed with
            // one more White stone anywhere.
            if (size != 7 || step % 10 != 0) continue;
            for (int c = 0; c < BoardCells; ++c) {
                if (cell_x(c) >= size || cell_y(c) >= size || stone_at(b, cell_x(c), cell_y(c)) != 0) continue;
                if (black_forbidden(b, c) || black_point_may_turn_forbidden(b, c)) continue;
                for (int w = 0; w < BoardCells; ++w) {
                    if (w == c || cell_x(w) >= size || cell_y(w) >= size || stone_at(b, cell_x(w), cell_y(w)) != 0) {
                        continue;
                    }
                    ASSERT_FALSE(black_forbidden_with_white(b, c, w))
                        << cell_x(c) << "," << cell_y(c) << " with White on " << cell_x(w) << "," << cell_y(w);
                }
            }
        }
    }
    if (rule == Rule::Renju) {
        EXPECT_GT(forbidden_seen, 0) << "the stones never made a forbidden point";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ThreatBoardRules, testing::Values(Rule::Freestyle, Rule::Standard, Rule::Renju),
                         [](const testing::TestParamInfo<Rule>& param) { return std::string(rule_name(param.param)); });

}  // namespace
}  // namespace quintet::solver
