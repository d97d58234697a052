// The lines a review shows, on positions of a game between engines: they alternate from the
// side to move, play on empty points, answer at every reply of the defender's the one the
// line goes on with among those covered, and end with a five.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_board.h"
#include "position_proofs.h"

namespace quintet::review {
namespace {

// The first eleven moves of a self-play game: after ten stones Black forces a win, after
// eleven White cannot stop it.
const std::vector<match::Point> Game = {{6, 7}, {7, 6}, {7, 8}, {5, 6}, {8, 7}, {6, 6},
                                        {8, 6}, {4, 6}, {3, 6}, {6, 8}, {6, 9}};

void expect_line_holds(size_t stones, const ForcingLine& line, int plies) {
    ASSERT_GE(line.size(), 3u);
    EXPECT_LE(static_cast<int>(line.size()), plies);
    match::MatchBoard board = match::empty_board(15);
    for (size_t i = 0; i < stones; ++i) match::place_stone(board, Game[i]);
    for (size_t i = 0; i < line.size(); ++i) {
        SCOPED_TRACE(i);
        const LineStep& step = line[i];
        EXPECT_EQ(step.colour, match::side_to_move(board));
        ASSERT_TRUE(match::is_empty_point(board, step.point));
        if (!step.covers.empty()) {
            EXPECT_EQ(match::point_text(step.covers.front()), match::point_text(step.point));
            for (const match::Point& r : step.covers) EXPECT_TRUE(match::is_empty_point(board, r));
        }
        match::place_stone(board, step.point);
        EXPECT_EQ(match::makes_five(board, step.point), i + 1 == line.size());
    }
}

TEST(ForcingLine, TheWinnersLineEndsWithItsFive) {
    const PositionFacts facts = position_facts(15, Game, 10, Budgets{10, 4000000, 60000});
    ASSERT_EQ(facts.win, Proof::Yes);
    expect_line_holds(10, facts.win_line, facts.plies);
}

TEST(ForcingLine, TheLosersLineStartsWithTheReplyThatHoldsOutLongest) {
    const PositionFacts facts = position_facts(15, Game, 11, Budgets{10, 4000000, 60000});
    ASSERT_EQ(facts.lost, Proof::Yes);
    EXPECT_EQ(facts.win, Proof::No);
    expect_line_holds(11, facts.lost_line, facts.plies);
    EXPECT_EQ(facts.lost_line.front().colour, -1);  // White's reply first
}

}  // namespace
}  // namespace quintet::review
