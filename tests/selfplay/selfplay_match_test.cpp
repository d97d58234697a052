// The match runner's account of a match: games played at once giving the games and files of
// games played one by one, repeated games counted, the sequential test's decisions, and the
// openings it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "openings.h"
#include "selfplay_fixture.h"
#include "sgf.h"

namespace {

using namespace selfplay_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reply times differ from run to run; everything else must not.
std::string without_times(const std::string& text) {
    static const std::regex times("[0-9]+ ms|max_reply_ms [0-9]+|time_left [0-9]+");
    return std::regex_replace(text, times, "<time>");
}

// Each game's line, without the counts so far (which follow the order the games end in), in
// game order; then the summary.
std::vector<std::string> report_lines(const std::string& out) {
    std::vector<std::string> games, summary;
    for (const std::string& line : lines_of(out)) {
        if (line.rfind("match:", 0) == 0) continue;
        if (line.rfind("game ", 0) == 0) games.push_back(without_times(line.substr(0, line.find(" | "))));
        else summary.push_back(without_times(line));
    }
    const auto number = [](const std::string& line) { return std::stoi(line.substr(5)); };
    std::sort(games.begin(), games.end(),
              [&](const std::string& a, const std::string& b) { return number(a) < number(b); });
    games.insert(games.end(), summary.begin(), summary.end());
    return games;
}

TEST_F(SelfplayMatch, GamesPlayedAtOnceAreTheGamesPlayedOneByOne) {
    struct Output {
        std::vector<std::string> report;
        std::string log, sgf;
        std::vector<std::string> pictures;
    };
    Output outputs[2];
    const char* const concurrency[2] = {"1", "4"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(concurrency[i]);
        const fs::path out = dir_ / concurrency[i];
        // Games of different lengths end in another order than they began.
        const RunOutput run = selfplay(
            with_engines({"--games", "12", "--opening-moves", "3", "--seed", "5", "--concurrency", concurrency[i],
                          "--turn-ms", "2000", "--tolerance-ms", "5000", "--log", (out.string() + ".log"), "--sgf",
                          (out.string() + ".sgf"), "--svg", (out / "svg").string()},
                         stand_in("--seed 1"), stand_in("--seed 2")),
            120);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
        ASSERT_EQ(game_lines(run.out).size(), 12u) << run.out;
        outputs[i].report = report_lines(run.out);
        outputs[i].log = without_times(file_text(out.string() + ".log"));
        outputs[i].sgf = without_times(file_text(out.string() + ".sgf"));
        for (int g = 1; g <= 12; ++g) {
            char name[32];
            std::snprintf(name, sizeof name, "game-%03d.svg", g);
            outputs[i].pictures.push_back(file_text(out / "svg" / name));
        }
    }
    EXPECT_EQ(outputs[0].report, outputs[1].report);
    EXPECT_EQ(outputs[0].log, outputs[1].log);
    EXPECT_EQ(outputs[0].sgf, outputs[1].sgf);
    EXPECT_EQ(outputs[0].pictures, outputs[1].pictures);
    EXPECT_EQ(read_sgf(dir_ / "4.sgf").size(), 12u);
    expect_no_engine_left(2 * 2 * (12 + 1));
}

TEST_F(SelfplayMatch, AFileThatCannotBeWrittenFailsTheRun) {
    // /dev/full opens, and every write to it fails: the run must say so and not end with 0.
    for (const char* option : {"--log", "--sgf"}) {
        SCOPED_TRACE(option);
        const RunOutput run = selfplay(
            with_engines({"--games", "2", "--opening-moves", "3", "--tolerance-ms", "5000", option, "/dev/full"},
                         stand_in("--seed 1"), stand_in("--seed 2")),
            60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("selfplay: cannot write /dev/full\n"), std::string::npos) << run.err;
        EXPECT_EQ(game_lines(run.out).size(), 2u) << run.out;
    }
}

TEST_F(SelfplayMatch, IdenticalEnginesRepeatTheirGamesAndTheSummarySaysSo) {
    // The same deterministic engine on both sides: the second game of a pair repeats the
    // first move for move, the colours' roles swapped between the engines.
    const RunOutput run =
        selfplay(with_engines({"--games", "6", "--opening-moves", "3", "--seed", "9", "--tolerance-ms", "5000"},
                              stand_in("--seed 4"), stand_in("--seed 4")),
                 60);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nrepeats: 3 games have the same moves as an earlier game\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" | split 1-1 by colour: 3 of 3\n"), std::string::npos) << run.out;
}

TEST_F(SelfplayMatch, TheSequentialTestStopsWhenItKnows) {
    // The greedy stand-in against a random mover wins every game (both are deterministic, so
    // these are the same games every run): H1 (+50 Elo) within two dozen pairs.
    RunOutput run =
        selfplay(with_engines({"--sprt", "0", "50", "--games", "200", "--tolerance-ms", "5000", "--concurrency", "4"},
                              stand_in("--seed 3"), stand_in("--play random --seed 3")),
                 300);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("): H1 accepted (elo1)\n"), std::string::npos) << run.out;
    EXPECT_LE(game_lines(run.out).size(), 60u);
    // The decision came with the game that closed the pair that crossed the bound, and
    // nothing after it counted (games end in any order, so a game of a pair not yet closed
    // may have come before it).
    const std::vector<std::string> games = game_lines(run.out);
    ASSERT_FALSE(games.empty());
    const auto llr = [](const std::string& line) { return std::stod(line.substr(line.rfind(" llr ") + 5)); };
    for (size_t i = 0; i < games.size(); ++i) {
        if (i + 1 < games.size()) EXPECT_LT(llr(games[i]), 2.944) << games[i];
        else EXPECT_GE(llr(games[i]), 2.944) << games[i];
    }
    EXPECT_NE(run.out.find("\ngames: " + std::to_string(games.size()) + " ("), std::string::npos) << run.out;

    // Two engines of one strength (a seed apart) never accept H1 in a short seeded run.
    run = selfplay(with_engines({"--sprt", "0", "50", "--games", "60", "--opening-moves", "4", "--seed", "11",
                                 "--tolerance-ms", "5000", "--concurrency", "4"},
                                stand_in("--seed 1"), stand_in("--seed 2")),
                   300);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("H1 accepted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nsprt: llr "), std::string::npos) << run.out;
}

// The openings it makes are what it says: K stones near the centre, none alike under the
// board's turns and reflections, no forced win for the side to move (asked of the inspector's
// threat search), the same for the same seed, and a file the runner plays.
TEST_F(SelfplayMatch, MakesOpeningsTheEngineJudgesCloseToEven) {
    const auto make = [&](const char* seed) {
        return selfplay({"--make-openings", "6", "--opening-stones", "3", "--opening-depth", "2", "--seed", seed}, 120);
    };
    const RunOutput run = make("7");
    ASSERT_TRUE(run.finished) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("make-openings: 6 of 6 kept"), std::string::npos) << run.err;
    std::vector<quintet::selfplay::Opening> openings;
    std::string error;
    ASSERT_TRUE(quintet::selfplay::parse_openings(run.out, 15, openings, error)) << error << run.out;
    ASSERT_EQ(openings.size(), 6u) << run.out;
    std::set<std::vector<std::array<int, 2>>> images;
    for (const auto& opening : openings) {
        ASSERT_EQ(opening.size(), 3u);
        std::string moves;
        for (const auto& p : opening) {
            EXPECT_LE(std::abs(p.x - 7), 2);
            EXPECT_LE(std::abs(p.y - 7), 2);
            moves.append(" ").append(quintet::match::point_text(p));
        }
        // The eight images, each as its two colours' sorted offsets.
        for (int t = 0; t < 8; ++t) {
            std::vector<std::array<int, 2>> image;
            for (int colour = 0; colour < 2; ++colour) {
                std::vector<std::array<int, 2>> stones;
                for (size_t i = colour; i < opening.size(); i += 2) {
                    int dx = opening[i].x - 7, dy = opening[i].y - 7;
                    if (t & 1) dx = -dx;
                    if (t & 2) dy = -dy;
                    if (t & 4) std::swap(dx, dy);
                    stones.push_back({dx, dy});
                }
                std::sort(stones.begin(), stones.end());
                image.insert(image.end(), stones.begin(), stones.end());
                image.push_back({99, 99});
            }
            if (t == 0) EXPECT_TRUE(images.insert(image).second) << "an opening given twice:" << moves;
            else images.insert(image);
        }
        const std::string inspected = inspector_output("15\nmoves" + moves + "\nthreat\n");
        EXPECT_NE(inspected.find("\nthreat 0 calls "), std::string::npos) << moves << inspected;
    }
    EXPECT_EQ(make("7").out, run.out);
    EXPECT_NE(make("8").out, run.out);

    // The file plays.
    std::ofstream(dir_ / "made.txt") << run.out;
    const RunOutput played =
        selfplay(with_engines({"--openings", (dir_ / "made.txt").string(), "--games", "2", "--tolerance-ms", "5000"},
                              stand_in(""), stand_in("--seed 1")),
                 60);
    EXPECT_EQ(played.exit_code, 0) << played.out << played.err;
    EXPECT_EQ(game_lines(played.out).size(), 2u) << played.out;
}

}  // namespace
