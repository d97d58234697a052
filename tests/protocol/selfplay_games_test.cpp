// Whole games through the match runner: the engine against itself over the protocol, and
// scripted engines that each break one rule, or play a fixed line, to show how the runner
// judges them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

struct RunOutput {
    bool finished = false;  // false when it was killed at the deadline
    int exit_code = -1;
    std::string text;  // stdout and stderr together
};

// Runs the program with its output captured, killing it if it outlives the deadline.
RunOutput run_with_deadline(const std::vector<std::string>& argv, int deadline_seconds) {
    RunOutput out;
    quintet::ChildProcess child;
    std::string error;
    if (!quintet::start_child(child, argv, {.stderr_to = quintet::ChildStderr::ToStdout}, error)) return out;
    quintet::close_child_input(child);
    const auto deadline = quintet::ChildClock::now() + std::chrono::seconds(deadline_seconds);
    out.finished = quintet::read_child_to_end(child, deadline) && quintet::wait_for_child(child, deadline);
    out.text = child.out_buffer;
    if (child.exit_status.exited) out.exit_code = child.exit_status.code;
    return out;
}

struct MatchSummary {
    bool found = false;  // the results line was there and well formed
    int wins1 = 0, wins2 = 0, draws = 0, late = 0, illegal = 0;
    long max_reply_ms = 0;
    std::vector<std::string> games;  // "<winner> <reason> moves <n>" for each game line, in order
};

MatchSummary parse_summary(const std::string& text) {
    MatchSummary s;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("game ", 0) == 0) {
            const size_t colon = line.find(": ");
            const size_t tail = line.find(" max_reply_ms ");
            if (colon != std::string::npos && tail != std::string::npos)
                s.games.push_back(line.substr(colon + 2, tail - colon - 2));
        } else if (line.rfind("results:", 0) == 0) {
            s.found = std::sscanf(line.c_str(),
                                  "results: engine1 %d engine2 %d draws %d max_reply_ms %ld late_replies %d illegal %d",
                                  &s.wins1, &s.wins2, &s.draws, &s.max_reply_ms, &s.late, &s.illegal) == 6;
        }
    }
    return s;
}

// A stand-in engine: answers START with OK and each move request with its next argument,
// word for word, whatever the board; "@sleep" first waits a second, "@exit" ends it.
const char* const ScriptedEngine = R"(#!/bin/sh
while read -r command rest; do
  case "$command" in
    START) echo OK; continue ;;
    BOARD) while read -r word && [ "$word" != DONE ]; do :; done ;;
    BEGIN|TURN) ;;
    *) continue ;;
  esac
  if [ "$1" = @sleep ]; then sleep 1; shift; fi
  if [ "$1" = @exit ]; then exit 0; fi
  echo "$1"
  [ $# -gt 0 ] && shift
done
)";

class SelfplayGames : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "selfplay_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        script_ = (dir_ / "scripted_engine").string();
        std::ofstream(script_) << ScriptedEngine;
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string scripted(const std::string& replies) const { return script_ + " " + replies; }

    RunOutput selfplay(const std::vector<std::string>& options, int deadline_seconds) const {
        std::vector<std::string> argv = {QUINTET_SELFPLAY_PATH};
        argv.insert(argv.end(), options.begin(), options.end());
        return run_with_deadline(argv, deadline_seconds);
    }

    std::filesystem::path dir_;
    std::string script_;
};

TEST_F(SelfplayGames, EngineAgainstItselfPlaysOnlyLegalTimelyMoves) {
    const std::string log = (dir_ / "games.log").string();
    const RunOutput run =
        selfplay({"--games", "2", "--size", "15", "--turn-ms", "200", "--opening-moves", "4", "--seed", "7", "--log",
                  log, "--engine1", QUINTET_ENGINE_PATH, "--engine2", QUINTET_ENGINE_PATH},
                 120);
    ASSERT_TRUE(run.finished) << run.text;
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const MatchSummary s = parse_summary(run.text);
    ASSERT_TRUE(s.found) << run.text;
    EXPECT_EQ(s.illegal, 0) << run.text;
    EXPECT_EQ(s.late, 0) << run.text;
    EXPECT_EQ(s.wins1 + s.wins2 + s.draws, 2) << run.text;
    ASSERT_EQ(s.games.size(), 2u) << run.text;
    for (const std::string& game : s.games) {
        SCOPED_TRACE(game);
        const bool decided = game.find(" five ") != std::string::npos || game.find(" full_board ") != std::string::npos;
        EXPECT_TRUE(decided) << "a game ended other than by five in a row or a full board";
    }

    // The log keeps every engine move, numbered after the four opening stones, on distinct points.
    std::ifstream in(log);
    std::string line;
    int game = 0, expected_number = 0, results = 0;
    std::set<std::string> points;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, engine, point;
        words >> first;
        if (first == "game" && line.find(": ") == std::string::npos) {
            ++game;
            expected_number = 5;
            points.clear();
        } else if (first == "game") {
            ++results;
        } else if (first == "opening") {
            while (words >> point) points.insert(point);
            EXPECT_EQ(points.size(), 4u) << line;
        } else if (!first.empty() && first != "engine1" && first != "engine2") {
            words >> engine >> point;
            EXPECT_EQ(first, std::to_string(expected_number++)) << line;
            EXPECT_TRUE(points.insert(point).second) << "point played twice: " << line;
        }
    }
    EXPECT_EQ(game, 2);
    EXPECT_EQ(results, 2);
}

struct JudgedCase {
    const char* name;
    std::string engine1;  // replies of a scripted engine, or "engine" for the real one
    std::string engine2;
    std::vector<std::string> options;
    std::vector<std::string> games;  // "<winner> <reason> moves <n>", engine1 first in game 1
    int late;
    int illegal;
};

// The board of six filled without five in a row anywhere: colour by (x + 2y) mod 4 < 2 gives
// rows of pairs, alternating columns and diagonals with runs of two; 18 points of each colour.
std::string fill_of_six(bool first_colour) {
    std::string moves;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            if (((x + 2 * y) % 4 < 2) == first_colour) {
                if (!moves.empty()) moves += ' ';
                moves += std::to_string(x);
                moves += ',';
                moves += std::to_string(y);
            }
    return moves;
}

TEST_F(SelfplayGames, JudgesEveryWayAGameEnds) {
    // Harmless stones for the side that must not win: column 10 with gaps.
    const std::string filler = "10,0 10,2 10,4 10,6 10,8 10,10 10,12";
    const std::vector<std::string> quick = {"--turn-ms", "300", "--tolerance-ms", "400"};
    const JudgedCase cases[] = {
        {"point off the board", "15,3", "engine", quick, {"engine2 illegal moves 0", "engine2 illegal moves 1"}, 0, 2},
        // The engine opens at the centre, so the second game's 7,7 is taken too.
        {"occupied point", "7,7 7,7", "engine", quick, {"engine2 illegal moves 2", "engine2 illegal moves 1"}, 0, 2},
        {"text instead of a move", "OK", "engine", quick, {"engine2 illegal moves 0", "engine2 illegal moves 1"}, 0, 2},
        {"reply after the turn limit",
         "@sleep 7,7",
         "engine",
         quick,
         {"engine2 late moves 0", "engine2 late moves 1"},
         2,
         0},
        // Each reply takes a second of the 2.5 s match clock, so the third no longer fits (the
        // points are far apart, away from the engine's answers).
        {"match clock counted down by the replies",
         "@sleep 0,0 @sleep 14,14 @sleep 0,14",
         "engine",
         {"--turn-ms", "1500", "--match-ms", "2500", "--tolerance-ms", "400"},
         {"engine2 match_time moves 4", "engine2 match_time moves 5"},
         2,
         0},
        {"engine exits", "@exit", "engine", quick, {"engine2 exited moves 0", "engine2 exited moves 1"}, 0, 0},
        // A line of five or six in each direction, some completed inside the line; the move
        // counts show that four stones, or five with a gap, win nothing yet.
        {"row completed in its middle",
         "3,7 4,7 6,7 7,7 5,7",
         filler,
         quick,
         {"engine1 five moves 9", "engine1 five moves 10"},
         0,
         0},
        {"column completed at its end",
         "7,3 7,4 7,5 7,6 7,7",
         filler,
         quick,
         {"engine1 five moves 9", "engine1 five moves 10"},
         0,
         0},
        {"diagonal from the corner",
         "0,0 1,1 3,3 4,4 2,2",
         filler,
         quick,
         {"engine1 five moves 9", "engine1 five moves 10"},
         0,
         0},
        {"six on the other diagonal",
         "9,1 8,2 6,4 5,5 4,6 7,3",
         filler,
         quick,
         {"engine1 five moves 11", "engine1 five moves 12"},
         0,
         0},
        {"full board without a five",
         fill_of_six(true),
         fill_of_six(false),
         {"--size", "6", "--turn-ms", "300", "--tolerance-ms", "200"},
         {"draw full_board moves 36", "draw full_board moves 36"},
         0,
         0},
    };
    for (const JudgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.options;
        const auto command = [&](const std::string& side) {
            return side == "engine" ? QUINTET_ENGINE_PATH : scripted(side);
        };
        options.insert(options.end(),
                       {"--games", "2", "--engine1", command(c.engine1), "--engine2", command(c.engine2)});
        const RunOutput run = selfplay(options, 60);
        ASSERT_TRUE(run.finished) << run.text;
        EXPECT_EQ(run.exit_code, 0) << run.text;
        const MatchSummary s = parse_summary(run.text);
        ASSERT_TRUE(s.found) << run.text;
        EXPECT_EQ(s.games, c.games) << run.text;
        EXPECT_EQ(s.late, c.late) << run.text;
        EXPECT_EQ(s.illegal, c.illegal) << run.text;
    }
}

TEST_F(SelfplayGames, RejectsBadUsageWithStatusTwo) {
    const std::string engine = QUINTET_ENGINE_PATH;
    const std::vector<std::vector<std::string>> usages = {
        {"--engine1", engine},
        {"--games", "0", "--engine1", engine, "--engine2", engine},
        {"--size", "31", "--engine1", engine, "--engine2", engine},
        {"--turn-ms", "10x", "--engine1", engine, "--engine2", engine},
        {"--rounds", "3", "--engine1", engine, "--engine2", engine},
        {"--engine1", engine, "--engine2", (dir_ / "no_such_engine").string()},
        {"--size", "6", "--opening-moves", "36", "--engine1", engine, "--engine2", engine},
        {"--engine1", engine, "--engine2"},
    };
    for (const auto& usage : usages) {
        std::string joined;
        for (const auto& word : usage) joined += word + " ";
        SCOPED_TRACE(joined);
        const RunOutput run = selfplay(usage, 20);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 2) << run.text;
        EXPECT_EQ(run.text.find("results:"), std::string::npos) << run.text;
    }
}

}  // namespace
