#pragma once
#include <cstdint>

namespace quintet {

// Calls of the two searches since the last reset; the tools report them as nodes.
struct SearchCounters {
    uint64_t alpha_beta_calls = 0;
    uint64_t threat_search_calls = 0;
};

extern SearchCounters search_counters;

}  // namespace quintet
