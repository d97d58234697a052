// The working-set guard, in a build whose WorkingSetLimit is lowered to a few tens of MiB:
// the test takes the process over the limit with ballast memory of its own and watches
// which tables the turn driver and the alpha-beta search empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "protocol/memory_probe.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "protocol/turn_driver.h"
#include "search/alpha_beta.h"
#include "search/scored_move.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "peak_resident.h"
#include "test_support.h"

using namespace quintet;

namespace {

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
    std::string shallow;  // the cases whose turns all stopped in their first iteration
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.name);
        // The turn's later iterations must leave the tables alone below the limit too. A busy
        // machine may stop the turn in its first iteration, a try that shows nothing of the
        // later ones: it is made again.
        int depth = 0;
        for (int attempt = 0; attempt < 10 && depth < 3; ++attempt) {
            SetUp();
            plant_entries();
            const Ballast ballast(c.over_limit);
            check_working_set(c.over_limit, "before the turn");
            set_turn_timeout(300);
            ASSERT_TRUE(choose_move(pos).has_value());
            check_working_set(c.over_limit, "after the turn");
            depth = last_root_depth;
            EXPECT_EQ(tt_find(PlantedHash) != nullptr, !c.over_limit);
            EXPECT_EQ(best_move_find(PlantedHash) != nullptr, !c.over_limit);
            EXPECT_EQ(planted_lists_kept(), !c.over_limit);
            EXPECT_EQ(planted_lists_gone(), c.over_limit);
        }
        // A skip here would leave the other cases unchecked: they run first.
        if (depth < 3) shallow += std::string(shallow.empty() ? "" : ", ") + c.name;
    }
    if (!shallow.empty()) GTEST_SKIP() << "no turn reached a second iteration on this busy machine: " << shallow;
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
        // the guard has emptied the lists (the first search that passes a multiple of 50 ms
        // does; the limit of 30 s only has to outlast a loaded machine) or, below the limit,
        // for 300 ms: six clock readings that are multiples of 50. Not longer: a longer search
        // grows its own tables up to this build's low limit, and the guards rightly empty them.
        settings.live.turn_budget_ms = 100;
        const int64_t started = clock_ms();
        const int64_t span_ms = c.over_limit ? 30000 : 300;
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
        while (clock_ms() % 50 != 1) {}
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

namespace {

// Resets the kernel's high-water mark of the resident size, so that a test sees
// the peak of its own work only.
bool reset_peak_resident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Move lists of a full 15 x 15 board, stored until the cache holds about `bytes`.
void fill_move_cache(uint64_t bytes, int slot) {
    static const MoveList list(225, ScoredMove{Move{1, 1}, 7});
    const uint64_t lists = bytes / (list.size() * sizeof(ScoredMove));
    for (uint64_t i = 0; i < lists; ++i) move_cache_store(slot, 0x9000000000000000ULL + i, list);
}

struct GrowthCase {
    const char* name;
    uint64_t cache_bytes;      // move lists stored first
    uint64_t entries;          // then this many new transposition-table entries
    bool table_keeps_entries;  // the move lists made room, or everything was emptied
};

}  // namespace

// A table that would take the working set to the limit by growing empties the
// tables instead: first the move lists, then, when that is not enough, the other
// two. Below the limit everything grows as usual, and the process never goes
// over the limit by more than the margin.
TEST_F(MemoryGuard, TableGrowthThatWouldReachTheLimitEmptiesInstead) {
    constexpr uint64_t Margin = 8 * MiB;
    // The transposition table doubles to 2^k slots of 16 bytes after 2^(k-1) entries.
    const GrowthCase cases[] = {
        // Doubling to 16 MiB next to 40 MiB of lists: emptying the lists makes room.
        {"lists make room", 40 * MiB, 600000, true},
        // Doubling to 64 MiB cannot fit even in an empty process of a 64 MiB limit.
        {"everything goes", 0, 1100000, false},
        // The lists alone grow towards the limit: they are emptied, the table stays.
        {"lists empty themselves", 96 * MiB, 0, true},
    };
    static_assert(WorkingSetLimit == 64 * MiB, "the cases are sized for a 64 MiB limit");
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        plant_entries();
        ASSERT_TRUE(reset_peak_resident()) << "the kernel's peak resident size cannot be reset here";
        fill_move_cache(c.cache_bytes, 100);
        for (uint64_t i = 1; i <= c.entries; ++i) tt_store(i * 0x9e3779b97f4a7c15ULL, TTEntry{Exact, 1, 1});

        EXPECT_TRUE(planted_lists_gone()) << "the move lists should have been emptied";
        EXPECT_EQ(tt_find(PlantedHash) != nullptr, c.table_keeps_entries);
        EXPECT_EQ(best_move_find(PlantedHash) != nullptr, c.table_keeps_entries);
        if (c.table_keeps_entries) {
            EXPECT_EQ(tt_size(), c.entries + 1);
        } else {
            EXPECT_LT(tt_size(), c.entries);
        }
        EXPECT_LE(test::peak_resident_bytes(), WorkingSetLimit + Margin);
    }
}

TEST_F(MemoryGuard, TablesGrowFreelyBelowTheLimit) {
    plant_entries();
    fill_move_cache(8 * MiB, 100);
    for (uint64_t i = 1; i <= 300000; ++i) tt_store(i * 0x9e3779b97f4a7c15ULL, TTEntry{Exact, 1, 1});
    check_working_set(false, "after growing the tables");
    EXPECT_TRUE(planted_lists_kept());
    EXPECT_NE(tt_find(PlantedHash), nullptr);
    EXPECT_NE(best_move_find(PlantedHash), nullptr);
    EXPECT_EQ(tt_size(), 300001u);
}
