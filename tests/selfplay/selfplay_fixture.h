#pragma once
// What the match runner's tests share: running selfplay with stand-in engines, reading what
// it printed and wrote, and checking the process table for engines left behind. Each stand-in
// writes its pid (and that of a helper it starts) into the fixture's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "sgf.h"
#include "process_table.h"

namespace selfplay_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RunOutput {
    bool finished = false;  // false when it was killed at the deadline
    int exit_code = -1;
    std::string out, err;
};

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> game_lines(const std::string& out) {
    std::vector<std::string> games;
    for (const std::string& line : lines_of(out))
        if (line.rfind("game ", 0) == 0) games.push_back(line);
    return games;
}

// Who won and why, e.g. "engine2 crashed: engine1 wins", from "game 3/8: engine2 crashed:
// engine1 wins, moves 31 ...".
inline std::string ending_of(const std::string& game_line) {
    const size_t start = game_line.find(": ") + 2;
    return game_line.substr(start, game_line.find(", moves ", start) - start);
}

inline std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<quintet::sgf::GameRecord> read_sgf(const fs::path& path) {
    std::vector<quintet::sgf::GameRecord> games;
    std::string error;
    EXPECT_TRUE(quintet::sgf::read_games(file_text(path), games, error)) << error;
    return games;
}

// What the inspector prints for the lines of `script`; a failure to run it is the test's.
inline std::string inspector_output(const std::string& script) {
    quintet::ChildProcess inspect;
    std::string error;
    if (!quintet::start_child(inspect, {QUINTET_INSPECT_PATH}, {}, error)) {
        ADD_FAILURE() << error;
        return "";
    }
    const auto deadline = quintet::ChildClock::now() + 60s;
    EXPECT_TRUE(quintet::write_to_child(inspect, script, deadline));
    quintet::close_child_input(inspect);
    EXPECT_TRUE(quintet::read_child_to_end(inspect, deadline)) << "the inspector did not finish within 60 s";
    return inspect.out_buffer;
}

class SelfplayMatch : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "selfplay_match_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directory(pids_dir());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path pids_dir() const { return dir_ / "pids"; }

    // The stand-in's command with `options`, writing its pids into the fixture's folder.
    std::string stand_in(const std::string& options) const {
        return std::string(QUINTET_STAND_IN_PATH) + " --pid-dir " + pids_dir().string() +
               (options.empty() ? "" : " " + options);
    }

    std::vector<std::string> with_engines(std::vector<std::string> options, const std::string& engine1,
                                          const std::string& engine2) const {
        options.insert(options.end(), {"--engine1", engine1, "--engine2", engine2});
        return options;
    }

    RunOutput selfplay(const std::vector<std::string>& options, int deadline_seconds) const {
        quintet::ChildProcess child;
        std::string error;
        std::vector<std::string> argv = {QUINTET_SELFPLAY_PATH};
        argv.insert(argv.end(), options.begin(), options.end());
        RunOutput run;
        if (!quintet::start_child(child, argv, {}, error)) {
            ADD_FAILURE() << error;
            return run;
        }
        quintet::close_child_input(child);
        return finish(child, deadline_seconds);
    }

    static RunOutput finish(quintet::ChildProcess& child, int deadline_seconds) {
        RunOutput run;
        const auto deadline = quintet::ChildClock::now() + std::chrono::seconds(deadline_seconds);
        run.finished = quintet::read_child_to_end(child, deadline) && quintet::wait_for_child(child, deadline);
        run.out = child.out_buffer;
        run.err = child.err_text;
        if (child.exit_status.exited) run.exit_code = child.exit_status.code;
        return run;
    }

    // Every engine process (and helper) the stand-ins started has ended; at least `least` were seen.
    // The runner has ended them by now or is about to (a second of grace, then a kill): the
    // wait only has to outlast a loaded machine.
    void expect_no_engine_left(size_t least) const {
        size_t seen = 0;
        for (const auto& entry : fs::directory_iterator(pids_dir())) {
            const pid_t pid = std::stoi(entry.path().filename().string());
            ++seen;
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!quintet::test::process_gone(pid) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(quintet::test::process_gone(pid)) << "engine process " << pid << " outlived the runner";
        }
        EXPECT_GE(seen, least);
    }

    fs::path dir_;
};

}  // namespace selfplay_test
