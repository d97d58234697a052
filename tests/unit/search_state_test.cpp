// reset_search_state puts back every piece of process-wide search state, so that
// the same search run twice from a reset visits the same nodes.
#include <gtest/gtest.h>

#include <cstdint>

#include "position/position.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "protocol/turn_driver.h"
#include "search/node_lists.h"
#include "search/search_counters.h"
#include "search/search_state.h"
#include "search/search_tables.h"
#include "test_support.h"
#include "threats/threat_search.h"

using namespace quintet;

namespace {

// A middle game whose whole turn takes a few tens of thousands of nodes.
const char* const MiddleGame = "7,9 9,7 6,5 5,8 6,8 6,4 7,7 5,7 5,9 8,6 7,5 7,6 6,9 4,9 6,7 6,6 5,6 9,6 10,6 9,9";

// One turn with a clock that never binds; the nodes it searched.
uint64_t turn_nodes(Position& pos) {
    set_turn_timeout(600170);
    settings.time_left_ms = 1000000000;
    const SearchCounters before = search_counters;
    EXPECT_TRUE(choose_move(pos).has_value());
    return search_counters.alpha_beta_calls - before.alpha_beta_calls + search_counters.threat_search_calls -
           before.threat_search_calls;
}

TEST(SearchState, ResetMakesATurnRepeatable) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MiddleGame);
    const uint64_t first = turn_nodes(pos);
    reset_search_state();
    const uint64_t after_reset = turn_nodes(pos);
    const uint64_t carried_over = turn_nodes(pos);
    EXPECT_GT(first, 1000u);
    EXPECT_EQ(after_reset, first);
    EXPECT_NE(carried_over, first) << "the second turn should profit from the tables the first one left";
}

TEST(SearchState, ResetClearsEveryPiece) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MiddleGame);
    turn_nodes(pos);
    // What a turn or a stopped search can leave behind.
    SearchAborted = true;
    threat_ply = 5;
    push_node_list(100);
    ASSERT_GT(tt_size(), 0u);
    ASSERT_GT(search_counters.alpha_beta_calls, 0u);
    ASSERT_GT(last_root_depth, 0);

    reset_search_state();
    EXPECT_EQ(tt_size(), 0u);
    EXPECT_EQ(best_move_size(), 0u);
    for (int slot = 0; slot < MoveListSlots; ++slot) EXPECT_EQ(move_cache_size(slot), 0u) << "slot " << slot;
    EXPECT_FALSE(SearchAborted);
    EXPECT_EQ(threat_ply, 1);
    EXPECT_EQ(node_lists.top, 0u);
    EXPECT_EQ(search_counters.alpha_beta_calls, 0u);
    EXPECT_EQ(search_counters.threat_search_calls, 0u);
    EXPECT_EQ(last_root_depth, 0);
}

}  // namespace
