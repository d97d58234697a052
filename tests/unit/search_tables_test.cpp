#include <gtest/gtest.h>

#include <cstdint>

#include "position/move.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "test_support.h"

using namespace quintet;

namespace {

// A list that tells which slot it was stored for.
MoveList list_for(int slot) {
    return {ScoredMove{Move{static_cast<int8_t>(slot % 30), static_cast<int8_t>(slot / 30)}, slot}};
}

constexpr uint64_t Key = 0x9e3779b97f4a7c15ull;

}  // namespace

// One slot per stone count of a 30 x 30 board, the empty board included.
TEST(MoveListCache, HasASlotForEveryStoneCountOfTheLargestBoard) {
    test::fresh_engine_state();
    EXPECT_EQ(MoveListSlots, 901);
    for (int slot : {0, 399, 400, 899, 900}) {
        SCOPED_TRACE(slot);
        move_cache_store(slot, Key, list_for(slot));
        const auto found = test::cached_list(slot, Key);
        ASSERT_TRUE(found);
        EXPECT_EQ((*found)[0].score, slot);
    }
}

TEST(MoveListCache, StoreCopiesAndOverwrites) {
    test::fresh_engine_state();
    MoveList list = list_for(5);
    move_cache_store(5, Key, list);
    list[0].score = -1;  // the cache keeps its own copy
    EXPECT_EQ((*test::cached_list(5, Key))[0].score, 5);

    move_cache_store(5, Key, list_for(7));
    EXPECT_EQ((*test::cached_list(5, Key))[0].score, 7);
    EXPECT_EQ(move_cache_size(5), 1u);

    // The same key under another stone count is another entry.
    EXPECT_FALSE(test::cached_list(6, Key));
    EXPECT_FALSE(test::cached_list(5, Key + 1));
}

TEST(MoveListCache, ClearingOneSlotLeavesItsNeighbours) {
    test::fresh_engine_state();
    for (int slot : {4, 5, 6}) move_cache_store(slot, Key, list_for(slot));
    move_cache_clear_slot(5);
    EXPECT_EQ(move_cache_size(5), 0u);
    EXPECT_TRUE(test::cached_list(4, Key));
    EXPECT_TRUE(test::cached_list(6, Key));
}

// A turn that starts with n stones empties slots 0 .. n + 3 and nothing else, the other
// two tables included.
TEST(EmptyingRules, TurnStartClearsTheLowSlotsOnly) {
    test::fresh_engine_state();
    for (int slot = 0; slot <= 20; ++slot) {
        move_cache_store(slot, Key, list_for(slot));
        move_cache_store(slot, Key + 1, list_for(slot));
    }
    tt_store(Key, TTEntry{Exact, 4, 12});
    best_move_store(Key, Move{7, 7});

    clear_turn_start_slots(10);

    for (int slot = 0; slot <= 20; ++slot) {
        SCOPED_TRACE(slot);
        if (slot <= 13) {
            EXPECT_EQ(move_cache_size(slot), 0u);
            EXPECT_FALSE(test::cached_list(slot, Key));
        } else {
            EXPECT_EQ(move_cache_size(slot), 2u);
            ASSERT_TRUE(test::cached_list(slot, Key));
            EXPECT_EQ((*test::cached_list(slot, Key))[0].score, slot);
        }
    }
    EXPECT_NE(tt_find(Key), nullptr);
    EXPECT_NE(best_move_find(Key), nullptr);
}

// Near a full 30 x 30 board n + 3 runs past the last slot; the clear stops there.
TEST(EmptyingRules, TurnStartNearTheLastSlot) {
    test::fresh_engine_state();
    for (int slot : {896, 897, 900}) move_cache_store(slot, Key, list_for(slot));
    clear_turn_start_slots(897);
    EXPECT_EQ(move_cache_size(900), 0u);
    EXPECT_EQ(move_cache_size(897), 0u);
    clear_turn_start_slots(899);
    EXPECT_EQ(move_cache_size(896), 0u);
}

TEST(EmptyingRules, ClearAllEmptiesEveryTable) {
    test::fresh_engine_state();
    for (int slot = 0; slot < MoveListSlots; ++slot)
        move_cache_store(slot, Key ^ static_cast<uint64_t>(slot), list_for(slot));
    for (uint64_t k = 1; k <= 50; ++k) {
        tt_store(k, TTEntry{Proven, ProvenDepth, WinScore});
        best_move_store(k, Move{1, 2});
    }

    clear_all_search_tables();

    for (int slot = 0; slot < MoveListSlots; ++slot) {
        ASSERT_EQ(move_cache_size(slot), 0u) << slot;
    }
    EXPECT_EQ(tt_size(), 0u);
    EXPECT_EQ(best_move_size(), 0u);
    EXPECT_EQ(tt_find(1), nullptr);
    EXPECT_EQ(best_move_find(1), nullptr);
}

TEST(TranspositionTable, StoreOverwritesWhateverWasThere) {
    test::fresh_engine_state();
    EXPECT_EQ(tt_find(Key), nullptr);
    tt_store(Key, TTEntry{LowerBound, 9, 700});
    // A shallower entry replaces the deeper one: there is no replacement rule.
    tt_store(Key, TTEntry{UpperBound, 2, -35});
    const TTEntry* found = tt_find(Key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, UpperBound);
    EXPECT_EQ(found->depth, 2);
    EXPECT_EQ(found->score, -35);
    EXPECT_EQ(tt_size(), 1u);

    // Proven entries replace and are replaced the same way.
    tt_store(Key, TTEntry{Proven, ProvenDepth, LossScore});
    tt_store(Key, TTEntry{Exact, 1, 0});
    EXPECT_EQ(tt_find(Key)->kind, Exact);
    EXPECT_EQ(tt_find(Key + 1), nullptr);
}

TEST(BestMoveTable, StoreEraseAndAbsentKeys) {
    test::fresh_engine_state();
    best_move_store(Key, Move{3, 4});
    best_move_erase(Key + 1);  // absent: nothing happens
    ASSERT_TRUE(best_move_find(Key));
    EXPECT_EQ(*best_move_find(Key), (Move{3, 4}));
    EXPECT_EQ(best_move_size(), 1u);

    best_move_store(Key, Move{5, 6});
    EXPECT_EQ(*best_move_find(Key), (Move{5, 6}));
    EXPECT_EQ(best_move_size(), 1u);

    best_move_erase(Key);
    EXPECT_EQ(best_move_find(Key), nullptr);
    best_move_erase(Key);  // erasing twice is harmless too
    EXPECT_EQ(best_move_size(), 0u);
}
