// The shared child-process library, with /bin/sh scripts as children: lines, caps and CRs,
// where stderr goes, writes to children that stopped reading, deadlines, stopping children
// with what they started, and many children from many threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "process_table.h"

namespace quintet {
namespace {

using namespace std::chrono_literals;

ChildClock::time_point after(std::chrono::milliseconds ms) { return ChildClock::now() + ms; }

// Empty when /bin/sh started the script, else why not.
std::string start_sh(ChildProcess& child, const std::string& script, const ChildOptions& options = {}) {
    std::string error;
    return start_child(child, {"/bin/sh", "-c", script}, options, error) ? "" : error;
}

// Every line up to the end of stdout.
std::vector<std::string> all_lines(ChildProcess& child) {
    std::vector<std::string> lines;
    std::string line;
    while (read_child_line(child, line, after(5000ms)) == ChildRead::Line) lines.push_back(line);
    return lines;
}

// A killed process is gone as soon as the kernel has ended it; the wait for that only has
// to outlast a loaded machine.
constexpr std::chrono::milliseconds GoneMs = 30000ms;

bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = after(limit);
    while (!test::process_gone(pid)) {
        if (ChildClock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

long elapsed_ms(ChildClock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(ChildClock::now() - since).count());
}

TEST(ChildProcess, ReportsHowTheChildEnded) {
    struct Case {
        const char* script;
        ChildExit expected;
    };
    const Case cases[] = {
        {"exit 0", {true, 0, 0}},
        {"exit 3", {true, 3, 0}},
        {"kill -TERM $$", {false, -1, SIGTERM}},
        {"kill -KILL $$", {false, -1, SIGKILL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ChildProcess child;
        ASSERT_EQ(start_sh(child, c.script), "");
        std::string line;
        EXPECT_EQ(read_child_line(child, line, after(5000ms)), ChildRead::Closed);
        ASSERT_TRUE(wait_for_child(child, after(5000ms)));
        EXPECT_TRUE(child.reaped);
        EXPECT_EQ(child.exit_status.exited, c.expected.exited);
        EXPECT_EQ(child.exit_status.code, c.expected.code);
        EXPECT_EQ(child.exit_status.signal, c.expected.signal);
    }
}

// How a child ended, read without reaping it: what it left in its process group can still
// be killed with it.
TEST(ChildProcess, TellsHowAChildEndedWithoutReapingIt) {
    struct Case {
        const char* script;
        ChildExit expected;
    };
    const Case cases[] = {
        {"sleep 1000 & echo $!; exit 7", {true, 7, 0}},
        {"sleep 1000 & echo $!; kill -SEGV $$", {false, -1, SIGSEGV}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ChildProcess child;
        ASSERT_EQ(start_sh(child, c.script), "");
        std::string line;
        ASSERT_EQ(read_child_line(child, line, after(5000ms)), ChildRead::Line);
        const pid_t sleeper = std::atoi(line.c_str());
        ChildExit how;
        ASSERT_TRUE(peek_child_exit(child, after(5000ms), how));
        EXPECT_EQ(how.exited, c.expected.exited);
        EXPECT_EQ(how.code, c.expected.code);
        EXPECT_EQ(how.signal, c.expected.signal);
        EXPECT_FALSE(child.reaped);
        EXPECT_FALSE(test::process_gone(sleeper));
        kill_child(child);
        EXPECT_TRUE(child.reaped);
        EXPECT_TRUE(gone_within(sleeper, GoneMs)) << "what the child started still runs";
    }
    // Before the exit, nothing to tell.
    ChildProcess running;
    ASSERT_EQ(start_sh(running, "exec sleep 1000"), "");
    ChildExit how;
    EXPECT_FALSE(peek_child_exit(running, after(50ms), how));
}

TEST(ChildProcess, CannotStartAMissingProgram) {
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(start_child(child, {"/no/such/program"}, {}, error));
    EXPECT_NE(error.find("/no/such/program"), std::string::npos) << error;
    EXPECT_FALSE(start_child(child, {}, {}, error));
    EXPECT_EQ(child.pid, -1);
}

TEST(ChildProcess, SplitsOutputIntoLines) {
    struct Case {
        const char* name;
        std::string script;
        ChildOptions options;
        std::vector<std::string> lines;
        std::string rest;  // left in out_buffer at the end
    };
    const ChildOptions tool{.strip_cr = true, .max_line_bytes = 8};
    const ChildOptions test{.strip_cr = false, .unended_last_line = false, .max_line_bytes = 0};
    const Case cases[] = {
        {"stripped CR, unended last line", R"(printf 'one\r\ntwo\n\nthree')", tool, {"one", "two", "", "three"}, ""},
        {"unended last line with a CR", R"(printf 'one\ntwo\r')", tool, {"one", "two"}, ""},
        {"kept CR, unended last line left over",
         R"(printf 'one\r\ntwo\n\nthree')",
         test,
         {"one\r", "two", ""},
         "three"},
        {"only a line-ending CR goes", R"(printf 'a\rb\r\n')", tool, {"a\rb"}, ""},
        {"long line cut at the cap",
         R"(printf 'abcdefghijklmnopqrst\nend\n')",
         tool,
         {"abcdefgh", "ijklmnop", "qrst", "end"},
         ""},
        {"line of exactly the cap", R"(printf 'abcdefgh\nend\n')", tool, {"abcdefgh", "end"}, ""},
        {"no cap", R"(printf 'abcdefghijklmnopqrstuvwxyz\n')", test, {"abcdefghijklmnopqrstuvwxyz"}, ""},
        {"no output", "exit 0", tool, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        ASSERT_EQ(start_sh(child, c.script, c.options), "");
        EXPECT_EQ(all_lines(child), c.lines);
        EXPECT_EQ(child.out_buffer, c.rest);
        EXPECT_TRUE(child.out_closed);
    }
}

TEST(ChildProcess, EndlessOutputComesBackInPiecesWithoutGrowingTheBuffer) {
    ChildProcess child;
    ASSERT_EQ(start_sh(child, "exec tr '\\0' x < /dev/zero", {.max_line_bytes = 100}), "");
    std::string line;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(read_child_line(child, line, after(5000ms)), ChildRead::Line);
        ASSERT_EQ(line, std::string(100, 'x'));
        ASSERT_LE(child.out_buffer.size(), 100u + 65536u);
    }
}

TEST(ChildProcess, StderrGoesWhereTheCallerAsks) {
    struct Case {
        ChildStderr stderr_to;
        std::vector<std::string> lines;
        std::string err_text;
        std::string our_stderr;  // what reached the caller's own stderr
    };
    const Case cases[] = {
        {ChildStderr::Pipe, {"out", "more"}, "err\n", ""},
        {ChildStderr::ToStdout, {"out", "err", "more"}, "", ""},
        {ChildStderr::Inherit, {"out", "more"}, "", "err\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stderr_to));
        // The caller's stderr is a file for the length of the start, so that it can be read back.
        char path[] = "/tmp/child_stderr_XXXXXX";
        const int file = mkstemp(path);
        ASSERT_GE(file, 0);
        const int saved = dup(STDERR_FILENO);
        dup2(file, STDERR_FILENO);
        ChildProcess child;
        const std::string started = start_sh(child, "echo out; echo err >&2; echo more", {.stderr_to = c.stderr_to});
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(file);
        ASSERT_EQ(started, "");
        EXPECT_EQ(all_lines(child), c.lines);
        ASSERT_TRUE(wait_for_child(child, after(5000ms)));
        ASSERT_TRUE(read_child_to_end(child, after(5000ms)));
        EXPECT_EQ(child.err_text, c.err_text);
        std::ifstream written(path);
        const std::string our_stderr((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_EQ(our_stderr, c.our_stderr);
        std::remove(path);
    }
}

TEST(ChildProcess, ChildGetsOnlyItsThreeStandardStreams) {
    // Descriptors the caller holds, close-on-exec or not, and other children's pipes stay out.
    const int plain = open("/dev/null", O_RDONLY);
    ASSERT_GE(plain, 0);
    ChildProcess other;
    ASSERT_EQ(start_sh(other, "read line"), "");
    ChildProcess child;
    ASSERT_EQ(start_sh(child, "ls /proc/$$/fd"), "");
    EXPECT_EQ(all_lines(child), (std::vector<std::string>{"0", "1", "2"}));
    close(plain);
}

TEST(ChildProcess, StartsWhenTheCallerHasStandardInputAndOutputClosed) {
    // The new pipes then land on 0 and 1 themselves.
    const int saved_in = dup(STDIN_FILENO);
    const int saved_out = dup(STDOUT_FILENO);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    ChildProcess child;
    const std::string started = start_sh(child, R"(read line; echo "got $line")");
    dup2(saved_in, STDIN_FILENO);
    dup2(saved_out, STDOUT_FILENO);
    close(saved_in);
    close(saved_out);
    ASSERT_EQ(started, "");
    ASSERT_TRUE(write_to_child(child, "ping\n", after(5000ms)));
    EXPECT_EQ(all_lines(child), std::vector<std::string>{"got ping"});
}

// A write to a child that has exited returns false, with SIGPIPE at its default disposition:
// the caller neither dies nor finds a SIGPIPE pending or its signal mask changed.
TEST(ChildProcess, WriteToAnExitedChildFailsWithoutASignal) {
    struct sigaction default_action {
    }, old_action{};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &default_action, &old_action);
    for (const bool caller_blocks : {false, true}) {
        SCOPED_TRACE(caller_blocks ? "the caller blocks SIGPIPE" : "SIGPIPE unblocked");
        sigset_t pipe_only, before, after_mask, pending;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        pthread_sigmask(caller_blocks ? SIG_BLOCK : SIG_UNBLOCK, &pipe_only, nullptr);
        pthread_sigmask(SIG_SETMASK, nullptr, &before);

        ChildProcess child;
        ASSERT_EQ(start_sh(child, "exit 0"), "");
        ASSERT_TRUE(wait_for_child(child, after(5000ms)));
        EXPECT_FALSE(write_to_child(child, std::string(100000, 'z'), after(5000ms)));
        EXPECT_FALSE(write_to_child(child, "again\n", after(5000ms)));

        pthread_sigmask(SIG_SETMASK, nullptr, &after_mask);
        EXPECT_EQ(sigismember(&after_mask, SIGPIPE), sigismember(&before, SIGPIPE));
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
        pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
    }
    sigaction(SIGPIPE, &old_action, nullptr);
}

// Ignored signals stay ignored across exec, and a blocked one stays blocked: a caller that
// ignores or blocks SIGPIPE must not hand that to the child.
TEST(ChildProcess, ChildStartsWithSigpipeAtItsDefault) {
    struct sigaction ignore {
    }, old_action{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_action);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    ChildProcess child;
    const std::string started = start_sh(child, "exec grep -E '^Sig(Ign|Blk)' /proc/self/status");
    pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
    sigaction(SIGPIPE, &old_action, nullptr);
    ASSERT_EQ(started, "");
    const std::vector<std::string> lines = all_lines(child);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u);
    }
}

TEST(ChildProcess, WriteGivesUpAtTheDeadlineWhenTheChildDoesNotRead) {
    ChildProcess child;
    ASSERT_EQ(start_sh(child, "exec sleep 30"), "");
    const auto started = ChildClock::now();
    EXPECT_FALSE(write_to_child(child, std::string(1 << 20, 'z'), after(300ms)));
    EXPECT_GE(elapsed_ms(started), 300);
    // Not at the deadline on a loaded machine, but long before the child's 30 s are up.
    EXPECT_LT(elapsed_ms(started), 20000);
}

TEST(ChildProcess, ReadGivesUpAtTheDeadlineWhenTheChildIsSilent) {
    ChildProcess child;
    ASSERT_EQ(start_sh(child, "exec sleep 30"), "");
    const auto started = ChildClock::now();
    std::string line;
    EXPECT_EQ(read_child_line(child, line, after(300ms)), ChildRead::Timeout);
    EXPECT_GE(elapsed_ms(started), 300);
    EXPECT_LT(elapsed_ms(started), 20000);
    EXPECT_FALSE(wait_for_child(child, after(100ms)));
    EXPECT_FALSE(child.reaped);
}

TEST(ChildProcess, WritesAndReadsALotAtOnceWithoutBlocking) {
    // cat fills its stdout while we fill its stdin: the write must read meanwhile.
    ChildProcess child;
    ASSERT_EQ(start_sh(child, "exec cat"), "");
    const std::string text(1 << 20, 'c');
    ASSERT_TRUE(write_to_child(child, text, after(10000ms)));
    close_child_input(child);
    ASSERT_TRUE(read_child_to_end(child, after(10000ms)));
    EXPECT_EQ(child.out_buffer.size(), text.size());
}

TEST(ChildProcess, StartsInTheWorkingFolderGiven) {
    char pattern[] = "/tmp/child_dir_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = std::filesystem::canonical(pattern);
    std::filesystem::create_directory(folder / "elsewhere");
    std::ofstream(folder / "where.sh") << "#!/bin/sh\npwd -P\n";
    std::filesystem::permissions(folder / "where.sh", std::filesystem::perms::owner_all);
    // The program's path relative to the caller's folder: it stays the caller's, the folder
    // change does not move it.
    const std::string program = std::filesystem::relative(folder / "where.sh").string();
    const std::string elsewhere = (folder / "elsewhere").string();
    struct Case {
        const char* working_dir;
        std::string expected;
    };
    const Case cases[] = {
        {elsewhere.c_str(), elsewhere},
        {nullptr, std::filesystem::current_path().string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ChildProcess child;
        std::string error;
        ASSERT_TRUE(start_child(child, {program}, {.working_dir = c.working_dir}, error)) << error;
        EXPECT_EQ(all_lines(child), std::vector<std::string>{c.expected});
    }
    std::filesystem::remove_all(folder);
}

// A readable wake descriptor ends every wait that could block at once, however far its
// deadline; lines already there are still read, and a write that fits is still made.
TEST(ChildProcess, AWakeDescriptorEndsWaitsAtOnce) {
    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    ChildProcess child;
    ASSERT_EQ(start_sh(child, "echo ready; sleep 1000", {.wake_fd = wake[0]}), "");
    std::string line;
    ASSERT_EQ(read_child_line(child, line, after(5000ms)), ChildRead::Line);
    ASSERT_EQ(write(wake[1], "x", 1), 1);
    const auto asked = ChildClock::now();
    EXPECT_EQ(read_child_line(child, line, after(60000ms)), ChildRead::Timeout);
    EXPECT_TRUE(write_to_child(child, "a short line\n", after(60000ms)));
    // The shell does not read: once its pipe is full a write waits, and the wake ends it.
    EXPECT_FALSE(write_to_child(child, std::string(1 << 20, 'w'), after(60000ms)));
    EXPECT_LT(elapsed_ms(asked), 10000);
    kill_child(child);
    close(wake[0]);
    close(wake[1]);
}

// Each child first starts a background sleep in its process group and prints its pid.
TEST(ChildProcess, StopEndsChildrenTogetherWithWhatTheyStarted) {
    struct Case {
        const char* name;
        const char* script;
        ChildExit expected;
    };
    const Case cases[] = {
        {"exits on END", R"(read line; [ "$line" = END ] && exit 5; exit 1)", {true, 5, 0}},
        {"exits at the end of its input", "cat > /dev/null; exit 4", {true, 4, 0}},
        {"ignores END and its input", "trap '' TERM HUP; while :; do sleep 1; done", {false, -1, SIGKILL}},
        {"reads its input to the end, then hangs", "cat > /dev/null; while :; do sleep 1; done", {false, -1, SIGKILL}},
    };
    // Two children hang: a grace given to each in turn would take twice as long, so the grace
    // is long beside what a loaded machine adds to the stop.
    constexpr int GraceMs = 2000;
    std::vector<ChildProcess> children(std::size(cases));
    std::vector<pid_t> started(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_EQ(start_sh(children[i], std::string("sleep 1000 & echo $!; ") + cases[i].script), "");
        std::string line;
        ASSERT_EQ(read_child_line(children[i], line, after(5000ms)), ChildRead::Line);
        started[i] = std::atoi(line.c_str());
        ASSERT_GT(started[i], 0);
    }
    const auto stopping = ChildClock::now();
    stop_children(children, "END\n", GraceMs);
    // The grace is shared, not given to each hung child in turn.
    EXPECT_GE(elapsed_ms(stopping), GraceMs);
    EXPECT_LT(elapsed_ms(stopping), 2 * GraceMs);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(children[i].reaped);
        EXPECT_EQ(children[i].exit_status.exited, cases[i].expected.exited);
        EXPECT_EQ(children[i].exit_status.code, cases[i].expected.code);
        EXPECT_EQ(children[i].exit_status.signal, cases[i].expected.signal);
        EXPECT_TRUE(gone_within(started[i], GoneMs)) << "what the child started still runs";
    }
}

// No zombie (the pid is reaped: waitpid knows it no more) and no orphan (what it started is gone).
TEST(ChildProcess, ARecordKillsAndReapsItsChildWhenItGoesAwayOrStartsAnother) {
    pid_t first = -1, second = -1, grandchild = -1;
    {
        ChildProcess child;
        ASSERT_EQ(start_sh(child, "exec sleep 1000"), "");
        first = child.pid;
        ASSERT_EQ(start_sh(child, "sleep 1000 & echo $!; wait"), "");
        second = child.pid;
        std::string line;
        ASSERT_EQ(read_child_line(child, line, after(5000ms)), ChildRead::Line);
        grandchild = std::atoi(line.c_str());
        EXPECT_EQ(waitpid(first, nullptr, WNOHANG), -1);
    }
    EXPECT_EQ(waitpid(second, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(gone_within(grandchild, GoneMs));
}

TEST(ChildProcess, AMovedRecordKeepsTheChildRunning) {
    ChildProcess owner;
    {
        ChildProcess first;
        ASSERT_EQ(start_sh(first, R"(read line; echo "got $line")"), "");
        ChildProcess second(std::move(first));
        owner = std::move(second);
    }
    ASSERT_TRUE(write_to_child(owner, "ping\n", after(5000ms)));
    EXPECT_EQ(all_lines(owner), std::vector<std::string>{"got ping"});
}

// As a board server runs engines: two children a game, many games at once on their own threads.
TEST(ChildProcess, ManyChildrenFromManyThreadsKeepToTheirOwnPipes) {
    constexpr int Threads = 8;
    constexpr int Games = 6;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t] {
            for (int g = 0; g < Games; ++g) {
                ChildProcess engines[2];
                for (int side = 0; side < 2; ++side)
                    EXPECT_EQ(start_sh(engines[side], R"(while read -r line; do echo "$line"; done; ls /proc/$$/fd)",
                                       {.strip_cr = true}),
                              "");
                for (int side = 0; side < 2; ++side) {
                    const std::string word = std::to_string(t) + "." + std::to_string(g) + "." + std::to_string(side);
                    EXPECT_TRUE(write_to_child(engines[side], word + "\n", after(5000ms)));
                    std::string line;
                    EXPECT_EQ(read_child_line(engines[side], line, after(5000ms)), ChildRead::Line);
                    EXPECT_EQ(line, word);
                }
                for (ChildProcess& engine : engines) close_child_input(engine);
                for (ChildProcess& engine : engines)
                    EXPECT_EQ(all_lines(engine), (std::vector<std::string>{"0", "1", "2"}));
                stop_children(engines, "", 1000);
                for (const ChildProcess& engine : engines) EXPECT_EQ(engine.exit_status.code, 0);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace quintet
