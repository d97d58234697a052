#pragma once
// The games of a match on a pool of threads, each game on one thread with its own two engine
// processes, handed over in game order whatever order they finish in.
#include <functional>
#include <vector>

#include "selfplay_game.h"

namespace quintet::selfplay {

struct MatchRun {
    int handed_over = 0;  // games passed to `deliver`
    int cut_short = 0;    // games stopped before their end: not a result
    int not_played = 0;   // games never begun
};

// Plays games 0 .. games - 1, `concurrency` at a time, and passes each finished game to
// `deliver` on the calling thread, in game order. When `deliver` returns false the match
// ends there: the games still being played are stopped, and no later game is handed over.
// A stop asked for from outside (stop_signal.h) ends it too; the games finished by then are
// handed over, in order, and those it cut short are not.
MatchRun run_match(const MatchConfig& config, int games, int concurrency,
                   const std::function<std::vector<Point>(int)>& opening_of,
                   const std::function<bool(const GameResult&)>& deliver);

}  // namespace quintet::selfplay
