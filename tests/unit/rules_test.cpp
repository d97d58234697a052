#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/rules.h"
#include "test_support.h"

using namespace quintet;

namespace {

// A whole board drawn row by row: row i is x = i, column j is y = j. X is Black, O White,
// '.' empty; the points Black may not play under renju carry their kind: 6 overline,
// 4 double four, 3 double three. 'a' marks an empty point that looks forbidden and is not.
struct DrawnBoard {
    int size = 0;
    std::vector<int8_t> cells;
    std::string expected;                      // "x,y kind" of the marked points, in scan order
    std::vector<std::pair<int, int>> allowed;  // the points marked 'a'
};

// Appends "x,y kind" to a space-separated list.
void add_point(std::string& text, int x, int y, const char* kind) {
    if (!text.empty()) text += ' ';
    text += std::to_string(x);
    text += ',';
    text += std::to_string(y);
    text += ' ';
    text += kind;
}

DrawnBoard read_drawing(const std::vector<std::string>& rows) {
    DrawnBoard board;
    board.size = static_cast<int>(rows.size());
    board.cells.assign(static_cast<size_t>(board.size * board.size), 0);
    for (int x = 0; x < board.size; ++x) {
        EXPECT_EQ(static_cast<int>(rows[x].size()), board.size) << "row " << x << " of a square drawing";
        for (int y = 0; y < board.size; ++y) {
            const char c = rows[x][y];
            board.cells[static_cast<size_t>(x * board.size + y)] = c == 'X' ? 1 : c == 'O' ? -1 : 0;
            const char* kind = c == '6' ? "overline" : c == '4' ? "double four" : c == '3' ? "double three" : nullptr;
            if (kind != nullptr) add_point(board.expected, x, y, kind);
            if (c == 'a') board.allowed.emplace_back(x, y);
        }
    }
    return board;
}

std::string points_text(const std::vector<ForbiddenPoint>& points) {
    std::string text;
    for (const ForbiddenPoint& p : points) add_point(text, p.x, p.y, forbidden_name(p.kind));
    return text;
}

struct ForbiddenCase {
    const char* name;
    std::vector<std::string> rows;
};

void PrintTo(const ForbiddenCase& c, std::ostream* out) { *out << c.name; }

const ForbiddenCase forbidden_cases[] = {
    {"double three: two open threes cross",
     {"...........", "...........", "...........", ".....X.....", ".....X.....", "...XX3.....", "...........",
      "...........", "...........", "...........", "..........."}},
    {"double four: two closed fours cross",
     {"...........", "...........", ".....O.....", ".....X.....", ".....X.....", ".OXXX4.....", ".....X.....",
      "...........", "...........", "...........", "..........."}},
    {"overline: six in a row",
     {"...........", "...........", "...........", "...........", "...........", ".XXX6XX....", "...........",
      "...........", "...........", "...........", "..........."}},
    {"double four on one line: X.XXX.X",
     {"...........", "...........", "...........", "...........", "...........", ".X.X4X.X...", "...........",
      "...........", "...........", "...........", "..........."}},
    // The point marked a makes one straight four (.XXXX.), which is one four, not two.
    {"double four on one line: XX.XX.XX, and a straight four beside it",
     {"...........", "...........", "...........", "...........", "...........", ".XXaX4.XX..", "...........",
      "...........", "...........", "...........", "..........."}},
    {"double four on one line: XXX.X.XXX",
     {"...........", "...........", "...........", "...........", "...........", "XXX.4.XXX..", "...........",
      "...........", "...........", "...........", "..........."}},
    // a (5,5) makes a split three on row 5 whose only four-point, 5,4, is an overline, and an
    // open three on the diagonal: one real three, so it may be played.
    {"a three whose four-point is itself forbidden",
     {"...........", "...........", "...........", "....X......", "....X......", "...X6aX....", "....XOX....",
      "....XO.....", "....X......", "...........", "..........."}},
    // a (2,5): the column |XX.. against the edge cannot become an open four.
    {"a three blocked by the edge",
     {".....X.....", ".....X.....", "...XXa.....", "...........", "...........", "...........", "...........",
      "...........", "...........", "...........", "..........."}},
    {"a three one point from the edge is a three",
     {"...........", ".....X.....", ".....X.....", "...XX3.....", "...........", "...........", "...........",
      "...........", "...........", "...........", "..........."}},
    // a (5,5): row 5 reads O.XXX..X once it is played; .XXXX. on its right would complete to
    // six there and its left end is White's, so it is no three (one three in all).
    {"a three whose open four would complete to six",
     {"...........", "...........", "...........", ".....X.....", ".....X.....", ".O.XXa..X..", "...........",
      "...........", "...........", "...........", "..........."}},
    // a (5,6): X..XXX..X, each way to an open four leaves one end that makes six.
    {"a three between two stones three points off",
     {"...........", "...........", "...........", "......X....", "......X....", ".X..XXa..X.", "...........",
      "...........", "...........", "...........", "..........."}},
    {"a three blocked by White",
     {"...........", ".....O.....", ".....X.....", ".....X.....", "...XXa.....", "...........", "...........",
      "...........", "...........", "...........", "..........."}},
    // a makes exactly five on row 5 and two open threes (column and diagonal): a win.
    {"a five that also makes a double three",
     {"...........", "...........", "...........", ".....X.....", ".....X.....", "OXXXXa.....", "......X....",
      ".......X...", "...........", "...........", "..........."}},
    {"a five that also makes an overline",
     {"...........", "...........", ".....X.....", "....OX.....", ".....X.....", "OXXXXa.....", ".....X.....",
      ".....X.....", "...........", "...........", "..........."}},
    {"a split three and an open three",
     {"...........", "...........", "...........", ".....X.....", ".....X.....", "..X.X3.....", "...........",
      "...........", "...........", "...........", "..........."}},
    // 7,7 has a split three on row 7 (four-point 7,8) and an open three on column 7. 7,8 in
    // turn makes a straight four on row 7 and threes on column 8 (four-point 5,8) and on its
    // diagonal: 5,8 is an overline, so column 8 is no three, 7,8 may be played, row 7 is a
    // real three and 7,7 is a double three, forbidden only because 5,8 is.
    {"a point forbidden only because another point is",
     {"...............", "...............", "...............", "..........X....", "........XXO....", ".......X6......",
      "......OXX......", "......X33X.....", ".....X...X.....", "...............", "...............", "...............",
      "...............", "...............", "..............."}},
    // The same without the three stones that make 5,8 an overline: now 5,8 may be played
    // after 7,7 and 7,8, so 7,8 is a double three, row 7 no three, and 7,7 may be played.
    {"the same when the other point may be played",
     {"...............", "...............", "...............", "...............", "........X.O....", ".......X3......",
      "......OXX......", "......Xa3X.....", ".........X.....", "...............", "...............", "...............",
      "...............", "...............", "..............."}},
};

class ForbiddenPoints : public testing::TestWithParam<ForbiddenCase> {};

TEST_P(ForbiddenPoints, GivesTheMarkedSet) {
    const DrawnBoard board = read_drawing(GetParam().rows);
    const StoneGrid grid{board.cells.data(), board.size, board.size};
    EXPECT_EQ(points_text(forbidden_points(grid, Rule::Renju)), board.expected);
    for (const auto& [x, y] : board.allowed) {
        EXPECT_EQ(forbidden_kind(grid, Rule::Renju, x, y), Forbidden::None) << x << "," << y;
    }
    // Only renju forbids anything.
    EXPECT_TRUE(forbidden_points(grid, Rule::Freestyle).empty());
    EXPECT_TRUE(forbidden_points(grid, Rule::Standard).empty());
}

// The engine passes its 30-wide grid with a smaller board in its corner: the cells past the
// board's side must not count, and the rows must be found by the stride.
TEST_P(ForbiddenPoints, SameInAWiderGrid) {
    const DrawnBoard board = read_drawing(GetParam().rows);
    constexpr int Stride = 30;
    std::vector<int8_t> wide(Stride * Stride, 1);  // Black everywhere off the board
    for (int x = 0; x < board.size; ++x) {
        for (int y = 0; y < board.size; ++y)
            wide[x * Stride + y] = board.cells[static_cast<size_t>(x * board.size + y)];
    }
    EXPECT_EQ(points_text(forbidden_points(StoneGrid{wide.data(), Stride, board.size}, Rule::Renju)), board.expected);
}

INSTANTIATE_TEST_SUITE_P(Renju, ForbiddenPoints, testing::ValuesIn(forbidden_cases), test::by_case_name);

// White's stone where Black's two lines cross: read as Black's, it would be a double three.
TEST(ForbiddenKind, OccupiedAndOffBoardPointsAreNotForbidden) {
    const DrawnBoard board =
        read_drawing({"........", "........", "........", ".....X..", ".....X..", "...XXO..", "........", "........"});
    const StoneGrid grid{board.cells.data(), board.size, board.size};
    EXPECT_EQ(forbidden_kind(grid, Rule::Renju, 5, 5), Forbidden::None);
    EXPECT_EQ(forbidden_kind(grid, Rule::Renju, 3, 5), Forbidden::None);  // a Black stone
    EXPECT_EQ(forbidden_kind(grid, Rule::Renju, -1, 5), Forbidden::None);
    EXPECT_EQ(forbidden_kind(grid, Rule::Renju, 5, 8), Forbidden::None);
    EXPECT_TRUE(forbidden_points(grid, Rule::Renju).empty());
}

TEST(RuleBits, EachValueAsksForItsRule) {
    const struct {
        int64_t bits;
        Rule rule;
    } cases[] = {
        {0, Rule::Freestyle}, {1, Rule::Standard}, {2, Rule::Freestyle},  {3, Rule::Standard},
        {4, Rule::Renju},     {5, Rule::Renju},    {6, Rule::Renju},      {8, Rule::Freestyle},
        {9, Rule::Standard},  {12, Rule::Renju},   {16, Rule::Freestyle}, {-1, Rule::Renju},
    };
    for (const auto& c : cases) EXPECT_EQ(rule_from_bits(c.bits), c.rule) << "bits " << c.bits;
}

TEST(RuleNames, ReadBackAndRefuseOtherWords) {
    for (const Rule rule : {Rule::Freestyle, Rule::Standard, Rule::Renju}) {
        Rule read = Rule::Freestyle;
        ASSERT_TRUE(rule_from_name(rule_name(rule), read)) << rule_name(rule);
        EXPECT_EQ(read, rule);
    }
    Rule untouched = Rule::Standard;
    for (const char* word : {"", "Renju", "caro", "4", "free style"}) {
        EXPECT_FALSE(rule_from_name(word, untouched)) << word;
    }
    EXPECT_EQ(untouched, Rule::Standard);
    EXPECT_STREQ(forbidden_name(Forbidden::None), "");
}

// What a line of five, and one of six, is worth to each colour under each rule.
TEST(Wins, FiveAndSixUnderEachRule) {
    // Row 3 holds four stones of each colour with one gap: its point 3,4 makes five for the
    // colour, 3,5's stone beyond makes it six. Black in row 3, White in row 6.
    const struct {
        const char* name;
        Rule rule;
        bool five_wins[2];  // Black, White
        bool six_wins[2];
    } cases[] = {
        {"freestyle", Rule::Freestyle, {true, true}, {true, true}},
        {"standard", Rule::Standard, {true, true}, {false, false}},
        {"renju", Rule::Renju, {true, true}, {false, true}},
    };
    const DrawnBoard five = read_drawing({"..........", "..........", "..........", "XXXX......", "..........",
                                          "..........", "OOOO......", "..........", "..........", ".........."});
    const DrawnBoard six = read_drawing({"..........", "..........", "..........", "XXXX.X....", "..........",
                                         "..........", "OOOO.O....", "..........", "..........", ".........."});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side = 0; side < 2; ++side) {
            const int colour = side == 0 ? 1 : -1;
            const int x = side == 0 ? 3 : 6;
            const StoneGrid five_grid{five.cells.data(), five.size, five.size};
            const StoneGrid six_grid{six.cells.data(), six.size, six.size};
            EXPECT_EQ(wins_at(five_grid, c.rule, x, 4, colour), c.five_wins[side]) << "five, colour " << colour;
            EXPECT_EQ(wins_at(six_grid, c.rule, x, 4, colour), c.six_wins[side]) << "six, colour " << colour;
            // The other colour's stone there completes nothing of its own.
            EXPECT_FALSE(wins_at(five_grid, c.rule, x, 4, -colour));

            // The referee's view after the stone is placed.
            std::vector<int8_t> placed = six.cells;
            placed[static_cast<size_t>(x * six.size + 4)] = static_cast<int8_t>(colour);
            const auto line = winning_line_through(StoneGrid{placed.data(), six.size, six.size}, c.rule, x, 4);
            EXPECT_EQ(line.size(), c.six_wins[side] ? 6u : 0u);
        }
    }
}

TEST(Wins, TheWinningLineRunsEndToEndInDirectionOrder) {
    // 4,4 completes five along y (row 4) and along x (column 4): x comes first, and the
    // line runs from its lowest x to its highest. A point not of a winning line gives none.
    const DrawnBoard board = read_drawing({"....X.....", "....X.....", "....X.....", "....X.....", "XXXXX.....",
                                           "..........", "..........", "..........", "..........", ".........."});
    const StoneGrid grid{board.cells.data(), board.size, board.size};
    const std::vector<std::pair<int, int>> column = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(winning_line_through(grid, Rule::Standard, 4, 4), column);
    const std::vector<std::pair<int, int>> row = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}};
    EXPECT_EQ(winning_line_through(grid, Rule::Standard, 4, 0), row);
    EXPECT_TRUE(winning_line_through(grid, Rule::Standard, 5, 5).empty());
    EXPECT_TRUE(winning_line_through(grid, Rule::Standard, 4, 10).empty());
}

}  // namespace
