// Every tool answers -h and --help with its usage on stdout and exit status 0, and wrong
// usage with a message on stderr and a non-zero status.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

namespace quintet {
namespace {

struct Tool {
    const char* name;
    const char* path;
};

const Tool Tools[] = {
    {"inspect", QUINTET_INSPECT_PATH},
    {"bench", QUINTET_BENCH_PATH},
    {"selfplay", QUINTET_SELFPLAY_PATH},
#ifdef QUINTET_MICRO_BENCH_PATH
    {"micro_bench", QUINTET_MICRO_BENCH_PATH},
#endif
};

// Runs the tool with its input closed; stdout in out_buffer, stderr in err_text.
ChildProcess run(const Tool& tool, const std::string& argument) {
    ChildProcess child;
    std::string error;
    EXPECT_TRUE(start_child(child, {tool.path, argument}, {}, error)) << error;
    close_child_input(child);
    const auto deadline = ChildClock::now() + std::chrono::seconds(20);
    EXPECT_TRUE(read_child_to_end(child, deadline));
    EXPECT_TRUE(wait_for_child(child, deadline));
    return child;
}

TEST(ToolHelp, UsageOnStdoutAndStatusZero) {
    for (const Tool& tool : Tools) {
        for (const char* flag : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(tool.name) + " " + flag);
            const ChildProcess child = run(tool, flag);
            EXPECT_TRUE(child.exit_status.exited);
            EXPECT_EQ(child.exit_status.code, 0);
            EXPECT_EQ(child.out_buffer.rfind(std::string("usage: ") + tool.name + " ", 0), 0u) << child.out_buffer;
            EXPECT_EQ(child.err_text, "");
        }
    }
}

TEST(ToolHelp, WrongUsageOnStderrAndStatusNotZero) {
    for (const Tool& tool : Tools) {
        SCOPED_TRACE(tool.name);
        const ChildProcess child = run(tool, "--no-such-option");
        EXPECT_TRUE(child.exit_status.exited);
        EXPECT_NE(child.exit_status.code, 0);
        EXPECT_EQ(child.out_buffer, "");
        EXPECT_NE(child.err_text, "");
    }
}

}  // namespace
}  // namespace quintet
