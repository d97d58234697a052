/*
 * Checks the default settings, the limits derived from them, the turn clock and the
 * resident-memory probe. The settings and the clock are globals shared by all tests, so a test
 * that touches them calls fresh_engine_state first, or values left by an earlier test would leak
 * in. Settings tests change live or baseline values and then read back what set_turn_timeout or
 * restore_search_params made of them. Clock tests start the clock, then move its start into the
 * past or lower the match time left, and ask out_of_time for the verdict.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <thread>

#include "protocol/memory_probe.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "test_support.h"

using namespace quintet;

namespace {

// Live and baseline begin equal, and the threat depth limit is the sum of the two stage lengths, 2
// + 10 = 12.
TEST(EngineSettings, Defaults) {
    test::fresh_engine_state();
    EXPECT_EQ(settings.board_size, 15);
    EXPECT_EQ(settings.match_time_ms, 180000);
    EXPECT_EQ(settings.time_left_ms, 180000);
    EXPECT_EQ(settings.live.turn_budget_ms, 29990);
    EXPECT_EQ(settings.live.fours_stage_plies, 2);
    EXPECT_EQ(settings.live.threes_stage_plies, 10);
    EXPECT_EQ(settings.live.max_depth, 7);
    EXPECT_EQ(settings.live.final_depth_width, 24);
    EXPECT_EQ(settings.threat_depth_limit, 12);
    EXPECT_EQ(settings.working_set_limit, 300 * MiB);
    EXPECT_EQ(settings.baseline.turn_budget_ms, 29990);
    EXPECT_EQ(settings.baseline.fours_stage_plies, 2);
    EXPECT_EQ(settings.baseline.threes_stage_plies, 10);
    EXPECT_EQ(settings.baseline.max_depth, 7);
    EXPECT_EQ(settings.baseline.final_depth_width, 24);
}

// Both copies must change, because a restore overwrites the live budget with the baseline one. For
// example 5000 gives 5000 - 170 = 4830, while 99 and 50 both give a flat 100.
TEST(EngineSettings, TurnTimeoutSetsLiveAndBaselineBudget) {
    struct Case {
        int32_t timeout;
        int32_t budget;
    };
    // The 170 ms margin applies only from 100 on, so 100..269 fall below 100.
    const Case cases[] = {{99, 100}, {100, -70}, {270, 100}, {5000, 4830}, {50, 100}, {150, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        test::fresh_engine_state();
        set_turn_timeout(c.timeout);
        EXPECT_EQ(settings.live.turn_budget_ms, c.budget);
        EXPECT_EQ(settings.baseline.turn_budget_ms, c.budget);
        // Nothing else moves.
        EXPECT_EQ(settings.live.threes_stage_plies, 10);
        EXPECT_EQ(settings.live.max_depth, 7);
        EXPECT_EQ(settings.threat_depth_limit, 12);
    }
}

// INFO max_memory n: n less a 16 MiB reserve, at most the 300 MiB default and at
// least 32 MiB; 0 (the protocol's "no limit") and below give the default.
TEST(EngineSettings, MaxMemoryGivesTheWorkingSetLimit) {
    struct Case {
        int64_t max_memory;
        uint64_t limit;
    };
    // The bounds are met at 48 - 16 = 32 MiB and 316 - 16 = 300 MiB, so the rows step one byte to
    // either side. With max_memory 1 the reserve exceeds the value: an unsigned subtraction would
    // wrap to a huge number and yield 300 MiB instead of 32.
    const Case cases[] = {
        {0, 300 * MiB},
        {-1, 300 * MiB},
        {1, 32 * MiB},
        {40 * MiB, 32 * MiB},
        {48 * MiB - 1, 32 * MiB},
        {48 * MiB, 32 * MiB},
        {48 * MiB + 1, 32 * MiB + 1},
        {100000000, 100000000 - 16 * MiB},
        {316 * MiB - 1, 300 * MiB - 1},
        {316 * MiB, 300 * MiB},
        {316 * MiB + 1, 300 * MiB},
        {350000000, 300 * MiB},
        {2147483647, 300 * MiB},
        {INT64_MAX, 300 * MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_memory);
        EXPECT_EQ(limit_for_max_memory(c.max_memory), c.limit);
    }
}

TEST(EngineSettings, RestoreKeepsTheTurnTimeoutBudget) {
    test::fresh_engine_state();
    set_turn_timeout(5000);
    // What a short-time turn changes in the live values only.
    settings.live.turn_budget_ms = 3205;
    settings.live.threes_stage_plies = 4;
    settings.live.max_depth = 9;
    restore_search_params();
    // The budget returns to the one set by the timeout, 5000 - 170, and not to the default 29990.
    EXPECT_EQ(settings.live.turn_budget_ms, 4830);
    EXPECT_EQ(settings.live.threes_stage_plies, 10);
    EXPECT_EQ(settings.live.max_depth, 7);
    EXPECT_EQ(settings.live.final_depth_width, 24);
    EXPECT_EQ(settings.threat_depth_limit, 12);
}

TEST(EngineSettings, RestoreRecomputesTheThreatDepthLimit) {
    test::fresh_engine_state();
    settings.baseline.threes_stage_plies = 6;
    settings.baseline.fours_stage_plies = 3;
    // Zero is neither the default 12 nor the expected 6 + 3 = 9, so a limit left untouched cannot
    // pass.
    settings.threat_depth_limit = 0;
    restore_search_params();
    EXPECT_EQ(settings.live.threes_stage_plies, 6);
    EXPECT_EQ(settings.live.fours_stage_plies, 3);
    EXPECT_EQ(settings.threat_depth_limit, 9);
}

// The clock is steered by moving turn_start_ms back instead of sleeping.
void pretend_elapsed(int64_t ms) { turn_clock.turn_start_ms = clock_ms() - ms; }

TEST(TurnClock, NegativeBudgetIsOutOfTimeAtOnce) {
    test::fresh_engine_state();
    set_turn_timeout(150);  // budget -20
    start_turn_clock();
    // Zero elapsed time already exceeds -20, so the clock need not be moved.
    EXPECT_TRUE(out_of_time());
}

TEST(TurnClock, StopsWhenTheBudgetIsSpent) {
    test::fresh_engine_state();
    start_turn_clock();
    EXPECT_FALSE(out_of_time());
    // Real time keeps running after the shift, so the check for false stays 990 ms short of the
    // budget, while the check for true can sit exactly on it.
    pretend_elapsed(29000);
    EXPECT_FALSE(out_of_time());
    pretend_elapsed(29990);
    EXPECT_TRUE(out_of_time());
}

TEST(TurnClock, StopsWith200MsOfTheMatchLeft) {
    test::fresh_engine_state();
    settings.time_left_ms = 1000;
    start_turn_clock();
    EXPECT_FALSE(out_of_time());
    pretend_elapsed(700);
    EXPECT_FALSE(out_of_time());
    pretend_elapsed(800);  // 1000 - 800 = 200 already stops
    EXPECT_TRUE(out_of_time());

    // Restarting brings the elapsed time back to about zero, so the stop below comes from the 200
    // ms left and not from the 800 ms pretended above.
    start_turn_clock();
    settings.time_left_ms = 200;
    EXPECT_TRUE(out_of_time());
}

TEST(TurnClock, ElapsedIsMonotonicAndNonNegative) {
    test::fresh_engine_state();
    start_turn_clock();
    int64_t previous = elapsed_ms();
    EXPECT_GE(previous, 0);
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = elapsed_ms();
        // Equal readings are allowed, since many calls fall within one millisecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(elapsed_ms(), 20);
    EXPECT_LT(elapsed_ms(), 10000);
}

TEST(MemoryProbe, ReportsTheResidentSizeAndSeesItGrow) {
    test::fresh_engine_state();
    const uint64_t before = working_set_bytes();
    EXPECT_GT(before, 0u);

    // A fresh mapping, so that the pages cannot be ones the allocator already holds.
    constexpr size_t Size = size_t{64} << 20;
    void* block = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    volatile char* bytes = static_cast<char*>(block);
    // Anonymous pages become resident only when touched, so one byte is written every 4096;
    // volatile keeps the compiler from dropping these writes.
    for (size_t i = 0; i < Size; i += 4096) bytes[i] = static_cast<char>(i >> 12 | 1);
    // Read before munmap, which would give the pages back and hide the growth.
    const uint64_t after = working_set_bytes();
    munmap(block, Size);
    // Allow slack for pages the allocator or the system already held or trimmed.
    EXPECT_GE(after, before + (uint64_t{48} << 20)) << "before " << before << ", after " << after;
}

}  // namespace
