#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "test_support.h"

using namespace quintet;

namespace {

// Black to move and lost: White has a forced win against every Black move. A search cut
// by the clock in the middle of an iteration used to score 10,6 as a win and play it.
const char* const LostForBlack =
    "9,6 8,7 5,7 8,8 8,10 8,5 8,6 7,6 6,8 7,9 7,7 5,9 9,5 10,4 9,7 9,4 6,7 9,8 6,5 6,6 10,8 11,9 4,7 3,7 7,4 "
    "5,6 6,4 7,5 4,4 5,4 4,6 4,5 3,5 2,4 2,6 5,3 11,7 9,9 8,9 11,10 10,9 11,11 11,12 10,10 12,12 12,8 13,7 "
    "12,10 13,10 12,7 12,9 10,12 13,9 13,8 9,10 10,11 8,11 7,12";

bool proven_as(const TTEntry* entry, int32_t score) {
    return entry != nullptr && entry->kind == Proven && entry->score == score;
}

// The tables claim a win for Black: the position itself proven won, or a position after
// one of Black's moves proven lost for White.
std::string false_proofs(Position& pos) {
    std::string found;
    if (proven_as(tt_find(pos.hash), WinScore)) found += " root";
    for (const ScoredMove& m : test::every_empty_point(pos)) {
        make_move(pos, m.move.x, m.move.y);
        if (proven_as(tt_find(pos.hash), LossScore))
            found += " " + std::to_string(m.move.x) + "," + std::to_string(m.move.y);
        undo_move(pos);
    }
    return found;
}

}  // namespace

// Every budget cuts some iteration at another point (on this position the last iteration
// ends by about 200 ms, so the short budgets are tried most). Each budget is tried with the
// tables of a new engine and with the tables kept from turn to turn, as in a game, where a
// false proof stored by one turn would be read by the next.
TEST(CutSearch, ALostPositionIsNeverClaimedWonAtAnyBudget) {
    const int32_t budgets_ms[] = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 250, 300, 400, 550, 750, 1000};
    for (const bool kept_tables : {false, true}) {
        test::fresh_engine_state();
        for (const int32_t budget_ms : budgets_ms) {
            SCOPED_TRACE("budget " + std::to_string(budget_ms) +
                         (kept_tables ? " ms, tables kept" : " ms, new tables"));
            if (!kept_tables) test::fresh_engine_state();
            set_turn_timeout(budget_ms + 170);
            Position pos;
            test::play(pos, LostForBlack);
            std::ostringstream detail;
            const std::optional<Move> move = choose_move(pos, &detail);
            ASSERT_TRUE(move.has_value());
            EXPECT_EQ(detail.str().find("score win"), std::string::npos) << detail.str();
            EXPECT_EQ(false_proofs(pos), "");
        }
    }
}

// A root move whose search comes back with the value of a cut search that lost every move
// it finished reads as a win only because of the cut: the move keeps its point score and
// is not played on it. Planted as a table entry of the position after the root move, so
// that the turn need not be cut at one exact node.
TEST(CutSearch, TheRootPlaysNoMoveOnAWinOnlyACutClaims) {
    test::fresh_engine_state();
    settings.baseline.max_depth = 2;  // over 15 stones the turn keeps the baseline's depth
    Position pos;
    test::play(pos, LostForBlack);
    MoveList roots = root_candidates(pos);
    ASSERT_GT(roots.size(), 1u);
    ScoredMove first = roots.front();
    for (const ScoredMove& m : roots)
        if (m.score > first.score) first = m;
    make_move(pos, first.move.x, first.move.y);
    tt_store(pos.hash, TTEntry{Exact, 2, UnprovenLossScore});
    undo_move(pos);

    std::ostringstream detail;
    const std::optional<Move> move = choose_move(pos, &detail);
    ASSERT_TRUE(move.has_value());
    EXPECT_FALSE(*move == first.move) << detail.str();
    EXPECT_EQ(detail.str().find("score win"), std::string::npos) << detail.str();
}
