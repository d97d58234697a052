// The match referee's judgement of a move under each rule: an overline wins under freestyle,
// is no win under standard, and under renju is Black's forbidden point but White's win; an
// exact five wins for Black under renju even where the point also makes an overline; a
// double three loses for Black under renju only, never for White. And the random openings
// hold no win and no forbidden stone under the rule they are drawn for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_board.h"
#include "rule_games.h"

namespace quintet {
namespace {

using match::Point;

// The games of rule_games.h, and two more whose last stone is judged.
using test::BlackDoubleThree;
using test::BlackSix;
using test::WhiteSix;
// Black 3,7 .. 6,7 and 7,4 7,5 7,6 7,8 7,9: 7,7 makes exactly five across and six down.
const std::vector<Point> FiveAndSix = {{3, 7}, {0, 0},  {4, 7}, {0, 2},  {5, 7},  {0, 4}, {6, 7},
                                       {0, 6}, {7, 4},  {0, 8}, {7, 5},  {0, 10}, {7, 6}, {0, 12},
                                       {7, 8}, {0, 14}, {7, 9}, {2, 14}, {7, 7}};
// The same shape for White.
const std::vector<Point> WhiteDoubleThree = {{0, 0}, {7, 5},   {0, 14}, {7, 6}, {14, 0},
                                             {5, 7}, {14, 14}, {6, 7},  {2, 0}, {7, 7}};

struct RefereeCase {
    const char* name;
    const std::vector<Point>& game;
    Rule rule;
    Forbidden forbidden;
    size_t line;  // stones in the winning line, 0 for none
};

TEST(MatchReferee, JudgesTheMoveByTheRule) {
    const RefereeCase cases[] = {
        {"Black's six, freestyle", BlackSix, Rule::Freestyle, Forbidden::None, 6},
        {"Black's six, standard", BlackSix, Rule::Standard, Forbidden::None, 0},
        {"Black's six, renju", BlackSix, Rule::Renju, Forbidden::Overline, 0},
        {"White's six, freestyle", WhiteSix, Rule::Freestyle, Forbidden::None, 6},
        {"White's six, standard", WhiteSix, Rule::Standard, Forbidden::None, 0},
        {"White's six, renju", WhiteSix, Rule::Renju, Forbidden::None, 6},
        {"five across and six down, freestyle", FiveAndSix, Rule::Freestyle, Forbidden::None, 5},
        {"five across and six down, standard", FiveAndSix, Rule::Standard, Forbidden::None, 5},
        {"five across and six down, renju", FiveAndSix, Rule::Renju, Forbidden::None, 5},
        {"Black's double three, freestyle", BlackDoubleThree, Rule::Freestyle, Forbidden::None, 0},
        {"Black's double three, standard", BlackDoubleThree, Rule::Standard, Forbidden::None, 0},
        {"Black's double three, renju", BlackDoubleThree, Rule::Renju, Forbidden::DoubleThree, 0},
        {"White's double three, renju", WhiteDoubleThree, Rule::Renju, Forbidden::None, 0},
    };
    for (const RefereeCase& c : cases) {
        SCOPED_TRACE(c.name);
        match::MatchBoard board = match::empty_board(15);
        for (size_t i = 0; i + 1 < c.game.size(); ++i) {
            ASSERT_EQ(match::play_refereed(board, c.rule, c.game[i]).forbidden, Forbidden::None) << i;
            ASSERT_TRUE(match::five_through(board, c.game[i], c.rule).empty()) << i;
        }
        const Point move = c.game.back();
        EXPECT_EQ(match::forbidden_move(board, c.rule, move), c.forbidden);
        const match::Verdict verdict = match::play_refereed(board, c.rule, move);
        EXPECT_EQ(verdict.forbidden, c.forbidden);
        EXPECT_EQ(verdict.line.size(), c.line);
        // The stone stands, forbidden or not, so that the record shows the move.
        EXPECT_EQ(board.stones.size(), c.game.size());
        EXPECT_EQ(match::makes_five(board, move, c.rule), c.line > 0 && c.forbidden == Forbidden::None);
    }
}

// Under renju the draws must skip what a freestyle draw would keep: with this many stones on
// a small square a few of these draws put Black on a point renju forbids.
TEST(MatchReferee, RandomOpeningsHoldNoWinAndNoForbiddenStoneUnderTheirRule) {
    for (const Rule rule : {Rule::Freestyle, Rule::Standard, Rule::Renju}) {
        SCOPED_TRACE(rule_name(rule));
        int forbidden_under_renju = 0;
        for (uint64_t draw = 0; draw < 50; ++draw) {
            const std::vector<Point> opening = match::random_opening(15, 24, 7, draw, rule);
            ASSERT_EQ(opening.size(), 24u) << draw;
            match::MatchBoard board = match::empty_board(15);
            for (const Point p : opening) {
                const int colour = match::side_to_move(board);
                const StoneGrid grid = match::stone_grid(board);
                EXPECT_FALSE(wins_at(grid, rule, p.x, p.y, colour)) << draw;
                if (colour == 1) {
                    EXPECT_EQ(forbidden_kind(grid, rule, p.x, p.y), Forbidden::None) << draw;
                }
                if (colour == 1 && forbidden_kind(grid, Rule::Renju, p.x, p.y) != Forbidden::None)
                    ++forbidden_under_renju;
                match::place_stone(board, p);
            }
        }
        // The fixture has teeth: freestyle's draws put Black on points renju forbids.
        if (rule == Rule::Freestyle) {
            EXPECT_GT(forbidden_under_renju, 0);
        }
    }
}

}  // namespace
}  // namespace quintet
