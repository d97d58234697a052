#include "match_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "stop_signal.h"

namespace quintet::selfplay {

MatchRun run_match(const MatchConfig& config, int games, int concurrency,
                   const std::function<std::vector<Point>(int)>& opening_of,
                   const std::function<bool(const GameResult&)>& deliver) {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, GameResult> finished;  // games done but not yet handed over
    int next = 0;                        // the next game to begin
    int workers_left = std::min(concurrency, games);

    // Each worker takes the next game until there is none or the match is to stop.
    const auto work = [&] {
        for (;;) {
            int index;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (next >= games || stop_requested()) break;
                index = next++;
            }
            GameResult game = play_game(config, index, opening_of(index));
            {
                const std::lock_guard<std::mutex> lock(mutex);
                finished.emplace(index, std::move(game));
            }
            changed.notify_all();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --workers_left;
        }
        changed.notify_all();
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < workers_left; ++t) workers.emplace_back(work);

    MatchRun run;
    bool open = true;  // false once `deliver` has ended the match
    for (int wanted = 0; open && wanted < games; ++wanted) {
        std::unique_lock<std::mutex> lock(mutex);
        // A signal cannot notify: the wait wakes now and then to see the stop flag.
        while (finished.count(wanted) == 0 && workers_left > 0) changed.wait_for(lock, std::chrono::milliseconds(50));
        const auto at = finished.find(wanted);
        if (at == finished.end()) break;  // every worker is done: the rest was never begun
        const GameResult game = std::move(at->second);
        finished.erase(at);
        lock.unlock();
        if (game.ending == Ending::Interrupted) {
            ++run.cut_short;
            continue;
        }
        ++run.handed_over;
        if (!deliver(game)) {
            open = false;
            request_stop();
        }
    }
    for (std::thread& worker : workers) worker.join();
    // What the end of the match left: games stopped on their way, and (after `deliver` ended
    // it) games finished past the end, which count as cut short too.
    run.cut_short += static_cast<int>(finished.size());
    run.not_played = games - next;
    return run;
}

}  // namespace quintet::selfplay
