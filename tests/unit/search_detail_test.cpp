// The MESSAGE lines of INFO show_detail, and that writing them changes nothing
// about the search.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "protocol/search_detail.h"
#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "search/search_counters.h"
#include "search/search_state.h"
#include "search/weights.h"
#include "test_support.h"

using namespace quintet;

namespace {

TEST(SearchDetail, LineFormat) {
    const struct {
        IterationDetail detail;
        const char* line;
    } cases[] = {
        {{5, 431, Move{7, 9}, 20000, 40}, "MESSAGE depth 5 score 431 best 7,9 nodes 20000 ms 40 nps 500000"},
        {{2, -12, Move{0, 14}, 390, 0}, "MESSAGE depth 2 score -12 best 0,14 nodes 390 ms 0 nps 390000"},
        {{3, WinScore, Move{10, 2}, 7, 1}, "MESSAGE depth 3 score win best 10,2 nodes 7 ms 1 nps 7000"},
        {{4, LossScore, Move{1, 1}, 3000, 3}, "MESSAGE depth 4 score loss best 1,1 nodes 3000 ms 3 nps 1000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(detail_line(c.detail), c.line);
}

// White has an open four on row 4 and Black to move loses whatever it plays: every root
// move scores a loss, and sorting the list again changes which of them comes first.
constexpr const char* LostPosition = "1,7 7,4 7,7 8,4 6,12 9,4 14,13 10,4 6,9 12,3 12,0 1,14";

struct Turn {
    std::optional<Move> move;
    uint64_t nodes = 0;
};

Turn search_turn(const char* moves, std::ostream* detail) {
    test::fresh_engine_state();
    set_turn_timeout(600170);
    settings.time_left_ms = 1000000000;
    Position pos;
    test::play(pos, moves);
    Turn t;
    t.move = choose_move(pos, detail);
    t.nodes = search_counters.alpha_beta_calls + search_counters.threat_search_calls;
    return t;
}

// Whole turns from empty tables, as the bench runs them, with the lines on and off.
TEST(SearchDetail, SameMovesAndNodesWithTheLinesOn) {
    const char* const positions[] = {
        "7,7 7,8 8,8 6,6 7,9 9,7 8,10 6,9",
        "7,9 6,7 5,5 5,7 8,8 7,5 9,7 6,10 8,10 6,6 4,8 7,7 8,7 6,8 6,9 8,9 7,8 9,6 10,6 11,5 10,8",
        "7,9 9,6 8,9 6,9 7,8 8,6",
        "7,9 9,7 6,5 5,8 6,8 6,4 7,7 5,7 5,9 8,6 7,5 7,6 6,9 4,9 6,7 6,6 5,6 9,6 10,6 9,9",
        LostPosition,
    };
    for (const char* moves : positions) {
        SCOPED_TRACE(moves);
        const Turn plain = search_turn(moves, nullptr);
        std::ostringstream lines;
        const Turn detailed = search_turn(moves, &lines);
        ASSERT_TRUE(plain.move.has_value());
        ASSERT_TRUE(detailed.move.has_value());
        EXPECT_EQ(*detailed.move, *plain.move);
        EXPECT_EQ(detailed.nodes, plain.nodes);
        EXPECT_NE(lines.str().find("MESSAGE depth"), std::string::npos);
    }
}

// A manager reads the last line as the engine's choice: it must name the move played, even
// when that is not the best of the last iteration written.
TEST(SearchDetail, LastLineNamesTheMovePlayed) {
    std::ostringstream lines;
    const Turn turn = search_turn(LostPosition, &lines);
    ASSERT_TRUE(turn.move.has_value());
    const std::string text = lines.str();
    const size_t last = text.rfind("MESSAGE ", text.size() - 2);
    ASSERT_NE(last, std::string::npos) << text;
    const std::string played = std::to_string(turn.move->x) + "," + std::to_string(turn.move->y);
    EXPECT_NE(text.find(" score loss best " + played + " nodes ", last), std::string::npos) << text;
}

}  // namespace
