/*
 * Builds a position from move text and runs a single measured search on it. The search works
 * through global state, so think resets that first and leaves its own time settings in place
 * afterwards.
 */
#include "tool_support.h"

#include <vector>

#include "position/move_text.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "protocol/turn_driver.h"
#include "search/alpha_beta.h"
#include "search/search_state.h"
#include "search/search_counters.h"

namespace quintet {

bool play_move_list(Position& pos, const std::string& moves, std::string& error) {
    clear(pos);
    std::vector<Move> points;
    std::string bad;
    // The whole text is parsed before any stone is placed, so a parse failure leaves the board
    // cleared.
    if (!parse_point_list(moves, points, bad)) {
        error = "bad move " + bad;
        return false;
    }
    for (const Move m : points) {
        // Stones already played stay on failure: "7,7 8,8 7,7" returns false with two on the
        // board.
        if (pos.cells[m.x][m.y] != 0) {
            error = "bad move " + std::to_string(m.x) + "," + std::to_string(m.y);
            return false;
        }
        make_move(pos, m.x, m.y);
    }
    return true;
}

void start_fresh_search() {
    reset_search_state();
    start_turn_clock();
}

ThinkResult think(Position& pos) {
    start_fresh_search();
    restore_search_params();
    set_turn_timeout(600170);
    restore_search_params();
    settings.time_left_ms = 1000000000;
    // Taken after the resets, so ms covers choose_move alone.
    const int64_t started = clock_ms();
    ThinkResult r;
    r.move = choose_move(pos);
    r.ms = clock_ms() - started;
    r.depth = last_root_depth;
    r.ab_calls = search_counters.alpha_beta_calls;
    r.ts_calls = search_counters.threat_search_calls;
    return r;
}

}  // namespace quintet
