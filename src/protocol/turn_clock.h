#pragma once
#include <cstdint>

namespace quintet {

struct TurnClock {
    int64_t turn_start_ms = 0;
};

extern TurnClock turn_clock;

// Monotonic milliseconds; never jumps back, unaffected by wall-clock changes.
int64_t clock_ms();
void start_turn_clock();
int64_t elapsed_ms();
// True when the turn must stop: the budget is spent, or 200 ms or less of the
// match clock would remain.
bool out_of_time();

inline constexpr int64_t TimeLeftMarginMs = 200;

}  // namespace quintet
