/*
 * Holds the global settings and copies parameters between live and baseline, deriving
 * threat_depth_limit again at each copy.
 */
#include "protocol/settings.h"

namespace quintet {

EngineSettings settings;

void snapshot_baseline() {
    settings.threat_depth_limit = settings.live.threes_stage_plies + settings.live.fours_stage_plies;
    settings.baseline = settings.live;
}

void restore_search_params() {
    settings.live = settings.baseline;
    settings.threat_depth_limit = settings.live.threes_stage_plies + settings.live.fours_stage_plies;
}

void set_turn_timeout(int32_t t) {
    const int32_t budget = t < 100 ? 100 : t - 170;
    // Both copies take the budget, or the next restore_search_params would bring the old one back;
    // 5000 gives 4830.
    settings.live.turn_budget_ms = budget;
    settings.baseline.turn_budget_ms = budget;
}

void reset_settings_to_defaults() {
    settings = EngineSettings{};
    snapshot_baseline();
}

}  // namespace quintet
