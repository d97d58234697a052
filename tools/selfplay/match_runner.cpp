#include "match_runner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "stop_signal.h"

namespace quintet::selfplay {

MatchRun run_games(int games, int concurrency, const std::function<GameResult(int)>& play,
                   const std::function<bool(int, GameResult&)>& deliver, const std::function<void(int)>& cut) {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<int, GameResult>> finished;  // in the order they ended
    int next = 0;                                     // the next game to begin
    int workers_left = std::min(concurrency, games);

    // Each worker takes the next game until there is none or the run is to stop.
    const auto work = [&] {
        for (;;) {
            int index;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (next >= games || stop_requested()) break;
                index = next++;
            }
            GameResult game = play(index);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                finished.emplace_back(index, std::move(game));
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
    bool open = true;  // false once `deliver` has ended the run
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        // A signal cannot notify: the wait wakes now and then to see the stop flag.
        while (finished.empty() && workers_left > 0) changed.wait_for(lock, std::chrono::milliseconds(50));
        if (finished.empty()) break;  // every worker is done
        auto [index, game] = std::move(finished.front());
        finished.pop_front();
        lock.unlock();
        if (!open || game.ending == Ending::Interrupted) {
            ++run.cut_short;
            if (cut) cut(index);
            continue;
        }
        ++run.handed_over;
        if (!deliver(index, game)) {
            open = false;
            request_stop();
        }
    }
    for (std::thread& worker : workers) worker.join();
    run.not_played = games - next;
    return run;
}

}  // namespace quintet::selfplay
