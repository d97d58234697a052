// Every tool answers -h and --help with its usage on stdout and exit status 0, and wrong
// usage with a message on stderr and a non-zero status; the tools that share the option
// parser name each mistake alike.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

namespace quintet {
namespace {

// The name is more than a label: the help test expects it word for word after "usage: ", so it has
// to match what the executable prints about itself.
struct Tool {
    const char* name;
    const char* path;
};

// The first three rows have no guard, so the file compiles only where their path macros are
// defined; the others join only when the build defines theirs. The first two tests loop over this
// table, so a new row is covered by both, while the exact wording of its mistakes needs rows in
// the last test.
const Tool Tools[] = {
    {"inspect", QUINTET_INSPECT_PATH},         {"bench", QUINTET_BENCH_PATH}, {"selfplay", QUINTET_SELFPLAY_PATH},
#ifdef QUINTET_MICRO_BENCH_PATH
    {"micro_bench", QUINTET_MICRO_BENCH_PATH},
#endif
#ifdef QUINTET_REVIEW_PATH
    {"review", QUINTET_REVIEW_PATH},
#endif
#ifdef QUINTET_BOARD_PATH
    {"quintet-board", QUINTET_BOARD_PATH},
#endif
};

// Runs the tool with its input closed; stdout in out_buffer, stderr in err_text.
ChildProcess run(const char* path, const std::vector<std::string>& arguments) {
    ChildProcess child;
    std::string error;
    // The path goes in as argv[0], so callers pass only the arguments that follow it.
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // ASSERT_TRUE would not compile here because it needs a function returning void. A failed
    // start is therefore recorded and the steps below still run.
    EXPECT_TRUE(start_child(child, argv, {}, error)) << error;
    // A tool that reads its input meets the end of it at once instead of waiting for the deadline.
    close_child_input(child);
    // Reading and waiting share this one deadline: if the output takes 15 seconds to end, 5 are
    // left for the exit.
    const auto deadline = ChildClock::now() + std::chrono::seconds(20);
    // The output is read before the wait, since a child blocked on a full pipe would never reach
    // its exit.
    EXPECT_TRUE(read_child_to_end(child, deadline));
    EXPECT_TRUE(wait_for_child(child, deadline));
    return child;
}

TEST(ToolHelp, UsageOnStdoutAndStatusZero) {
    for (const Tool& tool : Tools) {
        for (const char* flag : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(tool.name) + " " + flag);
            const ChildProcess child = run(tool.path, {flag});
            EXPECT_TRUE(child.exit_status.exited);
            EXPECT_EQ(child.exit_status.code, 0);
            // Searching backwards from position 0 can match only at position 0, so this is a test
            // of how the text starts: any text before "usage: " gives npos, not 0. The space after
            // the name keeps a longer word from passing, as "usage: benchmark" would for bench.
            EXPECT_EQ(child.out_buffer.rfind(std::string("usage: ") + tool.name + " ", 0), 0u) << child.out_buffer;
            EXPECT_EQ(child.err_text, "");
        }
    }
}

TEST(ToolHelp, WrongUsageOnStderrAndStatusNotZero) {
    for (const Tool& tool : Tools) {
        SCOPED_TRACE(tool.name);
        // Only a non-zero status and some text are required here, which is the one check of wrong
        // usage that micro_bench gets, as it has no row in the table of exact messages.
        const ChildProcess child = run(tool.path, {"--no-such-option"});
        EXPECT_TRUE(child.exit_status.exited);
        EXPECT_NE(child.exit_status.code, 0);
        EXPECT_EQ(child.out_buffer, "");
        EXPECT_NE(child.err_text, "");
    }
}

// The tools that read their options with the shared parser say what is wrong in one line,
// alike, and point to --help; nothing on stdout, status 2.
TEST(ToolHelp, MistakesInTheOptionsAreNamedAlikeInEveryTool) {
    struct Case {
        const char* path;
        std::vector<std::string> arguments;
        // The expected first line of stderr without its newline. It must begin with the command's
        // name and a colon, because the second line is built from that part.
        const char* message;
    };
    // Being a std::string, it can be joined as "cmd=" + engine in the rows below.
    const std::string engine = QUINTET_INSPECT_PATH;  // any executable will do for the option checks
    // Rows about other selfplay options mostly supply both engines, so that the complaint about a
    // missing one cannot take the place of the expected message. Some values sit on limits: --only
    // 0 fails the fixed range 1 to 1000, while 18 passes it and fails against the 17 positions,
    // and 5 fails against the 4 of "big". Those counts must follow bench's own position sets.
    const Case cases[] = {
        {QUINTET_INSPECT_PATH, {"-x"}, "inspect: unknown option -x"},
        {QUINTET_INSPECT_PATH, {"15"}, "inspect: unexpected argument 15"},
        {QUINTET_BENCH_PATH, {"-x"}, "bench: unknown option -x"},
        {QUINTET_BENCH_PATH, {"small"}, "bench: unexpected argument small"},
        {QUINTET_BENCH_PATH, {"--expect-nodes"}, "bench: --expect-nodes needs a value"},
        {QUINTET_BENCH_PATH, {"--expect-nodes", "abc"}, "bench: --expect-nodes: abc is not a whole number"},
        {QUINTET_BENCH_PATH, {"--only", "1,x"}, "bench: --only: x is not a whole number"},
        {QUINTET_BENCH_PATH, {"--only", "0"}, "bench: --only: 0 is not from 1 to 1000"},
        {QUINTET_BENCH_PATH, {"--only", "18"}, "bench: --only 18: there are 17 positions"},
        {QUINTET_BENCH_PATH, {"big", "--only", "5"}, "bench: --only 5: there are 4 positions"},
        {QUINTET_BENCH_PATH, {"--rule", "2"}, "bench: --rule: 2 is not 0, 1 or 4"},
        {QUINTET_BENCH_PATH, {"--rule", "renju"}, "bench: --rule: renju is not 0, 1 or 4"},
        {QUINTET_SELFPLAY_PATH, {"-x"}, "selfplay: unknown option -x"},
        {QUINTET_SELFPLAY_PATH, {"--games"}, "selfplay: --games needs a value"},
        {QUINTET_SELFPLAY_PATH,
         {"--games", "ten", "--engine1", engine, "--engine2", engine},
         "selfplay: --games: ten is not a whole number"},
        {QUINTET_SELFPLAY_PATH,
         {"--sprt", "5", "--engine1", engine, "--engine2", engine},
         "selfplay: --sprt needs at least 2 values, not 1"},
        {QUINTET_SELFPLAY_PATH,
         {"--sprt", "5", "0", "--engine1", engine, "--engine2", engine},
         "selfplay: --sprt: elo0 must be below elo1"},
        {QUINTET_SELFPLAY_PATH,
         {"--sprt", "-5", "5", "0.05", "--engine1", engine, "--engine2", engine},
         "selfplay: --sprt takes elo0 elo1, or elo0 elo1 alpha beta"},
        {QUINTET_SELFPLAY_PATH, {"--engine2", engine}, "selfplay: --engine1 is required"},
        {QUINTET_SELFPLAY_PATH,
         {"--engine", "name=a", "--engine", "cmd=" + engine},
         "selfplay: --engine name=a ...: cmd= is required"},
        {QUINTET_SELFPLAY_PATH,
         {"--engine", "cmd=" + engine, "name=a", "--engine", "cmd=" + engine, "name=a"},
         "selfplay: two engines are called a"},
        {QUINTET_SELFPLAY_PATH,
         {"--engine", "cmd=" + engine},
         "selfplay: --engine is needed once for each engine, twice at least"},
        {QUINTET_SELFPLAY_PATH,
         {"--engine1", engine, "--engine", "cmd=" + engine},
         "selfplay: --engine1 and --engine2 do not go with --engine"},
        {QUINTET_SELFPLAY_PATH,
         {"--each", "name=x", "--engine1", engine, "--engine2", engine},
         "selfplay: --each name=x: name is an engine's own, not for --each"},
        {QUINTET_SELFPLAY_PATH,
         {"--engine", "cmd=" + engine, "--engine", "cmd=" + engine, "--engine", "cmd=" + engine, "--sprt", "0", "5"},
         "selfplay: --sprt tests two engines, not 3"},
        {QUINTET_SELFPLAY_PATH,
         {"--tournament", "swiss", "--engine1", engine, "--engine2", engine},
         "selfplay: --tournament: swiss is not round-robin or gauntlet"},
        {QUINTET_SELFPLAY_PATH,
         {"--shard", "3/2", "--engine1", engine, "--engine2", engine},
         "selfplay: --shard 3/2: give K/N, the K-th of N shares, 1 <= K <= N"},
        {QUINTET_SELFPLAY_PATH,
         {"--shard", "1/2", "--sprt", "0", "5", "--engine1", engine, "--engine2", engine},
         "selfplay: --sprt in a shard stops nothing: give --games, the most the run plays"},
        {QUINTET_SELFPLAY_PATH,
         {"--rule", "2", "--engine1", engine, "--engine2", engine},
         "selfplay: --rule 2: give 0 (freestyle), 1 (standard), 4 (renju) or the name"},
        {QUINTET_SELFPLAY_PATH, {"merge"}, "selfplay merge: give the results files to merge"},
        {QUINTET_SELFPLAY_PATH, {"merge", "--jsn", "x"}, "selfplay merge: unknown option --jsn"},
#ifdef QUINTET_REVIEW_PATH
        {QUINTET_REVIEW_PATH, {"-x"}, "review: unknown option -x"},
        {QUINTET_REVIEW_PATH, {"--jobs", "0"}, "review: --jobs: 0 is not from 1 to 256"},
        {QUINTET_REVIEW_PATH, {"--turn-ms"}, "review: --turn-ms needs a value"},
#endif
#ifdef QUINTET_BOARD_PATH
        {QUINTET_BOARD_PATH, {"-x"}, "quintet-board: unknown option -x"},
        {QUINTET_BOARD_PATH, {"--port", "x"}, "quintet-board: --port: x is not a whole number"},
        {QUINTET_BOARD_PATH, {"--engine"}, "quintet-board: --engine needs a value"},
#endif
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        // Many rows share a path, so the arguments are needed to tell which one failed.
        SCOPED_TRACE(std::string(c.path) + " " + joined);
        const ChildProcess child = run(c.path, c.arguments);
        EXPECT_TRUE(child.exit_status.exited);
        EXPECT_EQ(child.exit_status.code, 2);
        EXPECT_EQ(child.out_buffer, "");
        // The cut is at the first colon: "bench: --only: x is not a whole number" gives "bench",
        // and "selfplay merge: unknown option --jsn" gives "selfplay merge", so the hint names the
        // subcommand too.
        const std::string tool = std::string(c.message).substr(0, std::string(c.message).find(':'));
        // The whole text is compared, so an extra line or a missing final newline fails as well.
        EXPECT_EQ(child.err_text, std::string(c.message) + "\nrun " + tool + " --help for the options\n");
    }
}

}  // namespace
}  // namespace quintet
