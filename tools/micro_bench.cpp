// Google Benchmark figures for the hot primitives of the position.
#include <benchmark/benchmark.h>

#include <string>

#include "position/line_analysers.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "tool_support.h"

using namespace quintet;

namespace {

// A middle-game position with stones of both colours around the point used.
Position& middle_game() {
    static Position pos;
    reset_settings_to_defaults();
    std::string error;
    play_move_list(pos,
                   "7,7 7,8 8,8 6,6 7,9 9,7 8,10 6,9 6,8 5,7 8,6 9,5 9,9 8,7 9,6 4,8 3,9 6,5 9,11 10,12", error);
    return pos;
}

void BM_MakeUndo(benchmark::State& state) {
    Position& pos = middle_game();
    for (auto _ : state) {
        make_move(pos, 7, 6);
        undo_move(pos);
        benchmark::DoNotOptimize(pos.hash);
    }
}
BENCHMARK(BM_MakeUndo);

void BM_ThreatsAfter(benchmark::State& state) {
    Position& pos = middle_game();
    for (auto _ : state) {
        ThreatSummary s = threats_after(pos, 7, 6, 1, 1);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ThreatsAfter);

}  // namespace

BENCHMARK_MAIN();
