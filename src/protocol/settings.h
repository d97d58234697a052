#pragma once
#include <cstdint>

#include "position/rules.h"
#include "search/memory_limit.h"

namespace quintet {

// The per-turn search parameters. They exist twice: the live copy that the
// searches read, and a baseline that resets and roomy turns copy back.
struct SearchParams {
    int32_t turn_budget_ms = 29990;
    int32_t fours_stage_plies = 2;
    int32_t threes_stage_plies = 10;
    int32_t max_depth = 7;
    int32_t final_depth_width = 24;
};

struct EngineSettings {
    int32_t board_size = 15;
    int64_t match_time_ms = 180000;
    int64_t time_left_ms = 180000;
    SearchParams live;
    SearchParams baseline;
    int32_t threat_depth_limit = 12;
    // Set by INFO max_memory; kept across game resets like the clock values.
    uint64_t working_set_limit = WorkingSetLimit;
    // INFO show_detail: a MESSAGE line for every finished iteration of a search.
    bool show_detail = false;
    // INFO rule: what wins, and what Black may not play. Kept across game resets; a position
    // takes it up when it is cleared.
    Rule rule = Rule::Freestyle;
};

inline constexpr int32_t MinBoardSize = 6;
inline constexpr int32_t MaxBoardSize = 30;

extern EngineSettings settings;

// Start-up: computes threat_depth_limit and copies the live parameters into the baseline.
void snapshot_baseline();
// Copies the baseline into the live parameters and recomputes threat_depth_limit.
void restore_search_params();
// INFO timeout_turn: below 100 gives 100, otherwise t - 170; live and baseline both.
void set_turn_timeout(int32_t t);
// Back to the values of a freshly started process (used by tools and tests).
void reset_settings_to_defaults();

}  // namespace quintet
