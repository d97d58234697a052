// The working-set guard, in a build whose WorkingSetLimit is lowered to a few tens of MiB:
// the test takes the process over the limit with ballast memory of its own and watches
// which tables the turn driver and the alpha-beta search empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/memory_probe.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "protocol/turn_driver.h"
#include "search/alpha_beta.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "test_support.h"

using namespace quintet;

namespace {

constexpr uint64_t MiB = 1024 * 1024;
static_assert(WorkingSetLimit < 300 * MiB, "this test needs the lowered limit of its own build");

// A quiet opening: no threats, so the root list keeps many moves and every search runs
// until its budget is spent.
const char* const Opening = "7,7 8,7 7,8 8,8";
constexpr int OpeningStones = 4;

// Deep enough that no search here finishes before its budget stops it.
constexpr int32_t DeepSearch = 12;

// Entries no search can produce (no position has these hashes), one in each table.
constexpr uint64_t PlantedHash = 0x5eedf00d5eedf00dULL;
// Slots that the turn start leaves alone, and the last one.
const int PlantedListSlots[] = {OpeningStones + 10, MoveListSlots - 1};

void plant_entries() {
    tt_store(PlantedHash, TTEntry{Exact, 3, 123});
    best_move_store(PlantedHash, Move{1, 2});
    const ScoredMove list[] = {{Move{3, 4}, 5}, {Move{6, 7}, 8}};
    for (const int slot : PlantedListSlots) move_cache_store(slot, PlantedHash, list, 2);
}

bool planted_lists_kept() {
    for (const int slot : PlantedListSlots) {
        if (!move_cache_find(slot, PlantedHash)) return false;
    }
    return true;
}

bool planted_lists_gone() {
    for (const int slot : PlantedListSlots) {
        if (move_cache_find(slot, PlantedHash)) return false;
    }
    return true;
}

size_t cached_lists() {
    size_t total = 0;
    for (int slot = 0; slot < MoveListSlots; ++slot) total += move_cache_size(slot);
    return total;
}

// Resident memory that keeps the working set at the limit or above while it lives. It
// is the limit's size on its own: whatever else the process holds may be handed back
// (the guard itself frees the tables) without taking the working set below the limit.
struct Ballast {
    std::unique_ptr<char[]> bytes;

    explicit Ballast(bool wanted) {
        if (!wanted) return;
        const size_t size = static_cast<size_t>(WorkingSetLimit + 4 * MiB);
        bytes.reset(new char[size]);
        volatile char* p = bytes.get();
        for (size_t i = 0; i < size; i += 4096) p[i] = 1;  // one write per page makes it resident
    }
};

struct MemoryGuard : testing::Test {
    Position pos;

    void SetUp() override {
        test::fresh_engine_state();
        test::play(pos, Opening);
    }
};

// What a limit case expects: over the limit the guard empties, below it nothing goes.
struct LimitCase {
    const char* name;
    bool over_limit;
};
const LimitCase LimitCases[] = {{"over the limit", true}, {"below the limit", false}};

void check_working_set(bool over_limit, const char* when) {
    const uint64_t now = working_set_bytes();
    if (over_limit) {
        ASSERT_GE(now, WorkingSetLimit) << "the ballast did not take the process over the limit " << when;
    } else {
        ASSERT_LT(now, WorkingSetLimit) << "the process is over the test limit " << when
                                        << "; raise QUINTET_TEST_WORKING_SET_LIMIT";
    }
}

}  // namespace

TEST_F(MemoryGuard, IterationOverTheLimitStartsWithAllThreeTablesEmpty) {
    // A real turn below the limit fills the tables.
    set_turn_timeout(300);
    ASSERT_TRUE(choose_move(pos).has_value());
    check_working_set(false, "after filling the tables");
    plant_entries();
    ASSERT_GT(tt_size(), 1u);
    ASSERT_GT(best_move_size(), 1u);
    ASSERT_GT(cached_lists(), PlantedListSlots[0]);

    const Ballast ballast(true);
    check_working_set(true, "before the turn");
    // A spent budget stops the turn before its first root move: what the tables hold
    // afterwards is what the first iteration started with.
    set_turn_timeout(100);
    ASSERT_TRUE(choose_move(pos).has_value());
    EXPECT_EQ(last_root_depth, 2);
    EXPECT_EQ(tt_size(), 0u);
    EXPECT_EQ(best_move_size(), 0u);
    EXPECT_EQ(cached_lists(), 0u);
}

TEST_F(MemoryGuard, WholeTurnEmptiesEveryTableOnlyOverTheLimit) {
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        plant_entries();
        const Ballast ballast(c.over_limit);
        check_working_set(c.over_limit, "before the turn");
        set_turn_timeout(300);
        ASSERT_TRUE(choose_move(pos).has_value());
        check_working_set(c.over_limit, "after the turn");
        EXPECT_GE(last_root_depth, 3) << "the turn should reach a second iteration";
        EXPECT_EQ(tt_find(PlantedHash) != nullptr, !c.over_limit);
        EXPECT_EQ(best_move_find(PlantedHash) != nullptr, !c.over_limit);
        EXPECT_EQ(planted_lists_kept(), !c.over_limit);
        EXPECT_EQ(planted_lists_gone(), c.over_limit);
    }
}

TEST_F(MemoryGuard, SearchEmptiesOnlyTheMoveListsOverTheLimit) {
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        plant_entries();
        const Ballast ballast(c.over_limit);
        check_working_set(c.over_limit, "before the search");
        // Searches too deep to finish (a depth of 8 would end in a few hundred ms and later
        // calls would be answered from the table), each stopped by a 100 ms budget, until
        // the guard has emptied the lists (at most 3 s) or, below the limit, for 600 ms: a
        // dozen clock readings that are multiples of 50.
        settings.live.turn_budget_ms = 100;
        const int64_t started = clock_ms();
        const int64_t span_ms = c.over_limit ? 3000 : 600;
        while (clock_ms() - started < span_ms && !(c.over_limit && planted_lists_gone())) {
            start_turn_clock();
            SearchAborted = false;
            alpha_beta(pos, LossScore, WinScore, DeepSearch);
        }
        check_working_set(c.over_limit, "after the search");
        EXPECT_EQ(planted_lists_gone(), c.over_limit);
        EXPECT_EQ(planted_lists_kept(), !c.over_limit);
        // The search leaves the transposition and best-move tables to the turn driver.
        EXPECT_NE(tt_find(PlantedHash), nullptr);
        EXPECT_NE(best_move_find(PlantedHash), nullptr);
        EXPECT_GT(tt_size(), 1u);
    }
}

TEST_F(MemoryGuard, SearchReadsTheWorkingSetOnlyAtMultiplesOf50Ms) {
    plant_entries();
    const Ballast ballast(true);
    check_working_set(true, "before the search");
    settings.live.turn_budget_ms = 20;
    // A search that starts just after a multiple of 50 and ends before the next one
    // never reads the probe. A busy machine may stretch a search past the next
    // multiple; such a try proves nothing and is made again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        while (clock_ms() % 50 != 1) {
        }
        const int64_t started = clock_ms();
        const int64_t next_multiple = started / 50 * 50 + 50;
        start_turn_clock();
        SearchAborted = false;
        alpha_beta(pos, LossScore, WinScore, DeepSearch);
        const int64_t ended = clock_ms();
        if (ended >= next_multiple) continue;
        EXPECT_GE(ended - started, 20) << "the search should have run until its budget stopped it";
        EXPECT_TRUE(planted_lists_kept());
        return;
    }
    GTEST_SKIP() << "no search fitted between two multiples of 50 ms on this busy machine";
}
