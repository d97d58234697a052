/*
 * Measures a turn against its own budget and the match clock; start_turn_clock must run first,
 * since elapsed time counts from the start it stores.
 */
#include "protocol/turn_clock.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <chrono>
#endif

#include "protocol/settings.h"

namespace quintet {

TurnClock turn_clock;

#if defined(__EMSCRIPTEN__)

// performance.now() in a browser's worker, a monotonic high-resolution clock under node.
int64_t clock_ms() { return static_cast<int64_t>(emscripten_get_now()); }

#else

int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

#endif

void start_turn_clock() { turn_clock.turn_start_ms = clock_ms(); }

int64_t elapsed_ms() { return clock_ms() - turn_clock.turn_start_ms; }

bool out_of_time() {
    if (elapsed_ms() >= static_cast<int64_t>(settings.live.turn_budget_ms)) return true;
    // The stored time left does not shrink during the turn, so elapsed time is subtracted: with
    // 1000 ms left, the turn stops at 800.
    return settings.time_left_ms - elapsed_ms() <= TimeLeftMarginMs;
}

}  // namespace quintet
