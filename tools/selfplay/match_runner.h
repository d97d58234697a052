#pragma once
// The games of a run on a pool of threads, each game on one thread with its own engine
// processes, handed over as they finish.
#include <functional>

#include "selfplay_game.h"

namespace quintet::selfplay {

struct MatchRun {
    int handed_over = 0;  // games passed to `deliver` with a result
    int cut_short = 0;    // games stopped before their end: not a result
    int not_played = 0;   // games never begun
};

// Plays games 0 .. games - 1 (`play` plays one on a worker thread), `concurrency` at a time,
// and passes each game that ends with a result to `deliver` on the calling thread as soon as
// it has ended, whatever the order. When `deliver` returns false the run ends there: the
// games still being played are stopped and not handed over. A stop asked for from outside
// (stop_signal.h) ends it too; the games finished by then are handed over, and those it cut
// short are not. `cut(index)` hears of every game begun that is not handed over.
MatchRun run_games(int games, int concurrency, const std::function<GameResult(int)>& play,
                   const std::function<bool(int, GameResult&)>& deliver, const std::function<void(int)>& cut);

}  // namespace quintet::selfplay
