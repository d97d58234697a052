// Google Benchmark figures for the hot primitives of the position.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
    play_move_list(pos, "7,7 7,8 8,8 6,6 7,9 9,7 8,10 6,9 6,8 5,7 8,6 9,5 9,9 8,7 9,6 4,8 3,9 6,5 9,11 10,12", error);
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

void print_help() {
    std::printf(
        "usage: micro_bench [Google Benchmark options]\n"
        "       micro_bench -h | --help\n"
        "  Times make_move + undo_move and threats_after on a middle-game position.\n\n");
    benchmark::PrintDefaultHelp();
}

}  // namespace

int main(int argc, char** argv) {
    // Google Benchmark answers --help with the help printer and exit 0; -h is the same request.
    char help[] = "--help";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0) argv[i] = help;
    benchmark::Initialize(&argc, argv, print_help);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
