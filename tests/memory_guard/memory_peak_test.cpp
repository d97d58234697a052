// The built engine's peak resident size on positions whose search fills its
// tables past the working-set limit, with the default limit and with a manager's
// INFO max_memory. Each case is one long turn (tens of seconds), answered with a
// legal move; the peak is the kernel's high-water mark of the process. How long the
// turn took is only printed: it says how busy the machine was, not whether the engine
// kept to its time.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "engine_process.h"
#include "peak_resident.h"

namespace quintet::test {
namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;
constexpr int TurnMs = 120000;
// Only a hung engine makes the test wait this long for its start, its move or its exit.
constexpr int WaitMs = 60000;

struct PeakCase {
    const char* name;
    int size;
    const char* stones;    // BOARD words; the last has code 2, so the engine answers at once
    long long max_memory;  // 0: no INFO max_memory
    uint64_t peak_limit;
};

// The default limit is 300 MiB and the process may pass it by 8 MiB at most. A
// manager's limit of 100 MB leaves the tables 100 MB less a 16 MiB reserve.
const PeakCase PeakCases[] = {
    {"Opening15Default", 15, "5,8,1 4,10,2 2,8,1 10,6,2", 0, 308 * MiB},
    {"Opening30Default", 30, "17,14,1 15,16,2 16,16,1 15,12,2", 0, 308 * MiB},
    {"Opening20Default", 20, "9,7,1 10,13,2", 0, 308 * MiB},
    {"Opening15MaxMemory", 15, "5,8,1 4,10,2 2,8,1 10,6,2", 100000000, 100000000},
    {"Opening30MaxMemory", 30, "17,14,1 15,16,2 16,16,1 15,12,2", 100000000, 100000000},
    {"Opening20MaxMemory", 20, "9,7,1 10,13,2", 100000000, 100000000},
};

void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

struct MemoryPeak : ::testing::TestWithParam<PeakCase> {};

TEST_P(MemoryPeak, StaysUnderTheLimitAndAnswersAMove) {
    const PeakCase& c = GetParam();
    EngineProcess engine;
    std::string error;
    ASSERT_TRUE(start_engine(engine, engine_path(), error)) << error;
    std::ostringstream session;
    session << "START " << c.size << "\nINFO timeout_turn " << TurnMs << "\n";
    if (c.max_memory != 0) session << "INFO max_memory " << c.max_memory << "\n";
    session << "BOARD\n";
    std::set<std::pair<int, int>> taken;
    std::istringstream words(c.stones);
    for (std::string word; words >> word;) {
        session << word << "\n";
        int x = -1, y = -1;
        std::sscanf(word.c_str(), "%d,%d", &x, &y);
        taken.insert({x, y});
    }
    session << "DONE\n";
    ASSERT_TRUE(send_text(engine, session.str(), WaitMs));
    ASSERT_EQ(read_line(engine, WaitMs), std::optional<std::string>("OK"));

    const auto asked = std::chrono::steady_clock::now();
    const auto reply = read_line(engine, TurnMs + WaitMs);
    const auto reply_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_TRUE(reply.has_value()) << "no move";
    int x = -1, y = -1;
    char tail = 0;
    ASSERT_EQ(std::sscanf(reply->c_str(), "%d,%d%c", &x, &y, &tail), 2) << *reply;
    EXPECT_TRUE(x >= 0 && x < c.size && y >= 0 && y < c.size && taken.count({x, y}) == 0) << *reply;

    const uint64_t peak = peak_resident_bytes(std::to_string(engine.pid));
    ASSERT_GT(peak, 0u) << "no high-water mark in /proc";
    EXPECT_LE(peak, c.peak_limit) << "peak resident size " << peak / MiB << " MiB";
    std::printf("peak resident size %.1f MiB, move %s after %lld ms\n", static_cast<double>(peak) / MiB, reply->c_str(),
                static_cast<long long>(reply_ms));

    ASSERT_TRUE(send_text(engine, "END\n", WaitMs));
    const ExitStatus status = wait_for_exit(engine, WaitMs);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Engine, MemoryPeak, ::testing::ValuesIn(PeakCases),
                         [](const ::testing::TestParamInfo<PeakCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace quintet::test
