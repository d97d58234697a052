// The forcing lines, on positions of a game between engines: they alternate from the side to
// move, play on empty points, end where the win is plain, and every defender's reply they
// cover loses to the attacker's threat search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/position.h"
#include "position_proofs.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/evaluation.h"
#include "search/search_state.h"
#include "threats/threat_search.h"

namespace quintet::review {
namespace {

// The first eleven moves of a self-play game: after ten stones Black forces a win, after
// eleven White cannot stop it.
const std::vector<match::Point> Game = {{6, 7}, {7, 6}, {7, 8}, {5, 6}, {8, 7}, {6, 6},
                                        {8, 6}, {4, 6}, {3, 6}, {6, 8}, {6, 9}};

void expect_line_holds(size_t stones, const ForcingLine& line, int first_colour) {
    ASSERT_GE(line.size(), 3u);
    reset_search_state();
    reset_settings_to_defaults();
    Position pos;
    clear(pos);
    for (size_t i = 0; i < stones; ++i) make_move(pos, static_cast<int8_t>(Game[i].x), static_cast<int8_t>(Game[i].y));
    start_turn_clock();
    const int attacker = line.front().covers.empty() ? first_colour : -first_colour;
    for (size_t i = 0; i < line.size(); ++i) {
        SCOPED_TRACE(i);
        const LineStep& step = line[i];
        EXPECT_EQ(step.colour, i % 2 == 0 ? first_colour : -first_colour);
        EXPECT_EQ(step.colour, pos.side_to_move);
        ASSERT_EQ(pos.cells[step.point.x][step.point.y], 0);
        EXPECT_EQ(step.covers.empty(), step.colour == attacker);
        if (!step.covers.empty()) {
            EXPECT_EQ(match::point_text(step.covers.front()), match::point_text(step.point));
            for (const match::Point r : step.covers) {
                make_move(pos, static_cast<int8_t>(r.x), static_cast<int8_t>(r.y));
                EXPECT_TRUE(threat_search(pos, true)) << match::point_text(r);
                undo_move(pos);
            }
        }
        EXPECT_EQ(outcome_test(pos), 0);
        make_move(pos, static_cast<int8_t>(step.point.x), static_cast<int8_t>(step.point.y));
    }
    EXPECT_EQ(outcome_test(pos), attacker);  // the win is plain where the line ends
}

TEST(ForcingLine, TheAttackersLineHoldsAgainstEveryReplyItCovers) {
    const PositionFacts facts = position_facts(15, Game, 10, Budgets{10, 20000});
    ASSERT_EQ(facts.win, Proof::Yes);
    expect_line_holds(10, facts.win_line, 1);
}

TEST(ForcingLine, TheDefendersLineStartsWithAReplyThatLoses) {
    const PositionFacts facts = position_facts(15, Game, 11, Budgets{10, 20000});
    ASSERT_EQ(facts.lost, Proof::Yes);
    EXPECT_EQ(facts.win, Proof::No);
    expect_line_holds(11, facts.lost_line, -1);
}

}  // namespace
}  // namespace quintet::review
