// Tournaments of stand-in engines through the runner: round robins and gauntlets with their
// cross-table and ratings, the JSON file read back against the summary, engines with their
// own settings (a path with a space, replies late but inside the tolerance), an openings file
// that gives distinct games when it comes round again, shards through GNU parallel merged
// into the one-machine run, and Ctrl-C while openings are being made.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "match_stats.h"
#include "openings.h"
#include "report_json.h"
#include "selfplay_fixture.h"

namespace {

using namespace selfplay_test;
namespace fs = std::filesystem;
using quintet::selfplay::Json;

// Parsing is told not to throw, so bad text comes back as a discarded value. The check on it is an
// EXPECT, which records the failure and still returns the value, so a caller goes on to index it.
Json read_json(const fs::path& path) {
    const Json j = Json::parse(file_text(path), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << path << " is not JSON";
    return j;
}

// Reply times differ from run to run; everything else must not.
std::string without_times(const std::string& text) {
    // Static, so the pattern is compiled once. Two runs that print "max_reply_ms 12" and
    // "max_reply_ms 9" both become "max_reply_ms <time>" and compare equal.
    static const std::regex times("max_reply_ms [0-9]+");
    return std::regex_replace(text, times, "max_reply_ms <time>");
}

// The summary: every line after the games (and the heading).
std::vector<std::string> summary_of(const std::string& out) {
    std::vector<std::string> lines;
    // rfind with position 0 can match only at the start of the line, so this tests a prefix. A
    // tournament and a merge open with different headings; dropping both kinds lets their
    // summaries be compared line by line.
    for (const std::string& line : lines_of(out))
        if (line.rfind("game ", 0) != 0 && line.rfind("tournament: ", 0) != 0 && line.rfind("match: ", 0) != 0 &&
            line.rfind("merge: ", 0) != 0)
            lines.push_back(line);
    return lines;
}

// Joins the counts in the order the runner prints them, wins-draws-losses: 3 wins, no draw and 1
// loss give "3-0-1".
std::string counts(const Json& pair) {
    return std::to_string(pair["wins"].get<int>()) + "-" + std::to_string(pair["draws"].get<int>()) + "-" +
           std::to_string(pair["losses"].get<int>());
}

class SelfplayTournament : public SelfplayMatch {
protected:
    // Three stand-ins of different play: two greedy ones a seed apart, and a random mover.
    std::vector<std::string> three(std::vector<std::string> options) const {
        // The engines go in after the caller's options and in this fixed order, which gives them
        // the indices 0, 1 and 2 that the tests look up in the JSON. Each adds three arguments:
        // --engine, then its cmd= and name= settings. The pairs share one type because the name
        // literals decay to const char*, though their lengths differ.
        for (const auto& [cmd, name] :
             {std::pair{stand_in("--seed 1"), "greedy-1"}, std::pair{stand_in("--seed 2"), "greedy-2"},
              std::pair{stand_in("--play random --seed 3"), "random"}})
            options.insert(options.end(), {"--engine", "cmd=" + cmd, "name=" + std::string(name)});
        return options;
    }
};

// Three engines make three pairs, and four games a pair make the 12 games expected throughout. The
// printed text is checked first; then the JSON is used to rebuild the lines that the text must
// hold, so the two reports cannot drift apart unnoticed.
TEST_F(SelfplayTournament, ARoundRobinWritesWhatItPrints) {
    const fs::path json = dir_ / "results.json";
    const RunOutput run = selfplay(three({"--games", "4", "--opening-moves", "3", "--seed", "5", "--concurrency", "3",
                                          "--tolerance-ms", "5000", "--json", json.string()}),
                                   120);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    // Every pair plays its four games; each line names its game and its engines.
    const std::vector<std::string> games = game_lines(run.out);
    ASSERT_EQ(games.size(), 12u) << run.out;
    // With three games at a time the lines need not come in order of number, so the numbers are
    // gathered in a set: 12 lines and 12 different numbers mean that no game is reported twice.
    std::set<int> numbers;
    for (const std::string& line : games) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m,
                                      std::regex("^game ([0-9]+)/12 (greedy-1|greedy-2|random) vs "
                                                 "(greedy-1|greedy-2|random): ")))
            << line;
        numbers.insert(std::stoi(m[1]));
        // Groups 2 and 3 are the two names; an engine is never paired with itself.
        EXPECT_NE(m[2], m[3]) << line;
    }
    EXPECT_EQ(numbers.size(), 12u);
    // The newline at the front ties the text to the start of a line, here and in the searches
    // below.
    EXPECT_NE(run.out.find("\ncross-table (the row's points against the column's"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nratings (maximum-likelihood logistic Elo of all games together"), std::string::npos)
        << run.out;

    // The JSON: every game once, and the summary's numbers as printed.
    const Json j = read_json(json);
    EXPECT_EQ(j["summary"]["state"], "finished");
    ASSERT_EQ(j["games"].size(), 12u);
    std::set<int> ids;
    for (const Json& g : j["games"]) ids.insert(g["id"].get<int>());
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(j["engines"][2]["name"], "random");
    const std::string out = run.out;
    for (const Json& pair : j["summary"]["pairs"]) {
        // The comma after the counts closes the last number: without it "3-0-1" would also be
        // found in "3-0-12".
        const std::string head = "  " + pair["names"][0].get<std::string>() + " vs " +
                                 pair["names"][1].get<std::string>() + ": W-D-L " + counts(pair) + ", ";
        EXPECT_NE(out.find("\n" + head), std::string::npos) << head << "\n" << out;
        // Five counts of game pairs by the points scored in the two games together. The index is
        // twice the score, so p[3] counts the pairs that brought 1.5 points.
        const Json& p = pair["pentanomial"];
        const std::string pairs =
            "    pairs: 2 scoring 0: " + std::to_string(p[0].get<int>()) +
            " | 0.5: " + std::to_string(p[1].get<int>()) + " | 1: " + std::to_string(p[2].get<int>()) +
            " | 1.5: " + std::to_string(p[3].get<int>()) + " | 2: " + std::to_string(p[4].get<int>());
        EXPECT_NE(out.find("\n" + pairs + " |"), std::string::npos) << pairs << "\n" << out;
    }
    for (const Json& e : j["summary"]["engines"]) {
        const std::string name = e["name"];
        // Each engine meets two opponents four times: 2 * 4 = 8.
        EXPECT_EQ(e["games"], 8);
        EXPECT_NE(out.find("\n  " + name + " "), std::string::npos);
        // The names are put into the pattern unescaped, which works because they hold only
        // letters, digits and a hyphen. A new name with a character special to regular expressions
        // would need escaping. " +" takes up the padding that lines up the columns, and the space
        // at the end closes the losses.
        const std::regex line("\n  " + name + " +games 8 W-D-L " + std::to_string(e["wins"].get<int>()) + "-" +
                              std::to_string(e["draws"].get<int>()) + "-" + std::to_string(e["losses"].get<int>()) +
                              " ");
        EXPECT_TRUE(std::regex_search(out, line)) << name << "\n" << out;
        // Its place in the rating list, with the fitted rating and margin as printed.
        const Json& r = e["rating"];
        // Finds the line that starts with a place, such as "  1. greedy-1 ". One digit is enough
        // for three engines. If no line fits, the string stays empty and the assertion below ends
        // the test before it is searched.
        std::string listed;
        for (const std::string& l : lines_of(out))
            if (std::regex_search(l, std::regex("^  [0-9]\\. " + name + " "))) listed = l;
        ASSERT_FALSE(listed.empty()) << name << "\n" << out;
        // Whether an engine gets a rating depends on how its games went, so the JSON's flag picks
        // which form the printed line must have. For a rated one, rating and margin are rounded
        // here as in the text, the margin to one decimal.
        if (r["rated"].get<bool>()) {
            char margin[32];
            std::snprintf(margin, sizeof margin, " +- %.1f ", r["margin"].get<double>());
            EXPECT_NE(listed.find(" " + quintet::selfplay::elo_text(r["elo"].get<double>()) + margin),
                      std::string::npos)
                << listed;
        } else {
            EXPECT_NE(listed.find("(not rated: "), std::string::npos) << listed;
        }
    }
    expect_no_engine_left(3 + 2 * 12);
}

TEST_F(SelfplayTournament, AGauntletPlaysTheFirstEngineAgainstEachOfTheOthers) {
    const fs::path json = dir_ / "gauntlet.json";
    // Only the pairs with engine 0 are played: two pairs of two games make 4, where a round robin
    // of the same three engines would make 6.
    const RunOutput run = selfplay(three({"--tournament", "gauntlet", "--games", "2", "--opening-moves", "2",
                                          "--tolerance-ms", "5000", "--json", json.string()}),
                                   120);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<std::string> games = game_lines(run.out);
    ASSERT_EQ(games.size(), 4u) << run.out;
    for (const std::string& line : games) EXPECT_NE(line.find("/4 greedy-1 vs "), std::string::npos) << line;
    const Json j = read_json(json);
    ASSERT_EQ(j["summary"]["pairs"].size(), 2u);
    // The numbers are positions in the order of the --engine options. Pair {1, 2} must be missing,
    // as the two challengers do not meet.
    EXPECT_EQ(j["summary"]["pairs"][0]["engines"], Json::array({0, 1}));
    EXPECT_EQ(j["summary"]["pairs"][1]["engines"], Json::array({0, 2}));
    EXPECT_EQ(j["settings"]["tournament"], "gauntlet");
}

TEST_F(SelfplayTournament, EnginesKeepTheirOwnSettingsAndLateRepliesAreCounted) {
    // The stand-in under a path with spaces, given whole for one engine and quoted with its
    // arguments for the other.
    const fs::path folder = dir_ / "engine folder";
    // The folder has to exist first, as copy_file does not create it. The copy takes over the
    // permissions of the source, so it can be run.
    fs::create_directories(folder);
    const fs::path program = folder / "stand in";
    fs::copy_file(QUINTET_STAND_IN_PATH, program);
    const fs::path log = dir_ / "games.log", json = dir_ / "games.json", sgf = dir_ / "games.sgf";
    // The slow engine replies after 250 ms, past its 100 ms but well inside the tolerance.
    // Eight stones hold no five: every game is adjudicated a draw, three moves a side.
    const RunOutput run = selfplay({"--games",
                                    "4",
                                    "--opening-moves",
                                    "2",
                                    "--tolerance-ms",
                                    "3000",
                                    "--draw-after",
                                    "8",
                                    "--log",
                                    log.string(),
                                    "--json",
                                    json.string(),
                                    "--sgf",
                                    sgf.string(),
                                    "--each",
                                    "max_memory=0",
                                    "--engine",
                                    "cmd='" + program.string() + "' --delay-ms 250 --pid-dir " + pids_dir().string(),
                                    "name=slow",
                                    "turn_ms=100",
                                    "game_ms=5000",
                                    "info.hash=64",
                                    "--engine",
                                    "cmd=" + program.string(),
                                    "name=fast",
                                    "turn_ms=30000",
                                    "max_memory=1000000"},
                                   120);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::vector<std::string> games = game_lines(run.out);
    ASSERT_EQ(games.size(), 4u) << run.out;
    for (const std::string& line : games) EXPECT_EQ(ending_of(line), "adjudicated at 8 moves: draw") << line;
    for (const auto& record : read_sgf(sgf)) EXPECT_EQ(record.result, "0");
    // Two of the eight stones are the opening, so the engines place six, three each: over four
    // games that is 12 moves, each of them late. They count as over budget but not as time losses,
    // because the delay stays inside the tolerance.
    EXPECT_NE(run.out.find("\ntiming: slow over_budget 12 time_losses 0 max_reply_ms "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" | fast over_budget 0 time_losses 0 max_reply_ms "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nresults: slow 0 fast 0 draws 4 max_reply_ms "), std::string::npos) << run.out;
    const Json j = read_json(json);
    EXPECT_EQ(j["summary"]["engines"][0]["over_budget"], 12);
    EXPECT_EQ(j["summary"]["engines"][0]["moves"], 12);

    // What each engine was told, and its game clock counted down by its replies.
    const std::string logged = file_text(log);
    // Shows where each setting came from: slow gets max_memory 0 from --each, while the value fast
    // names for itself replaces the common one. info.hash=64 arrives as "INFO hash 64". The
    // patterns are regular expressions because the time stamp in each line varies.
    for (const char* told :
         {"slow [0-9]+ ms < INFO timeout_turn 100\n", "slow [0-9]+ ms < INFO timeout_match 5000\n",
          "slow [0-9]+ ms < INFO max_memory 0\n", "slow [0-9]+ ms < INFO hash 64\n",
          "fast [0-9]+ ms < INFO timeout_turn 30000\n", "fast [0-9]+ ms < INFO max_memory 1000000\n"})
        EXPECT_TRUE(std::regex_search(logged, std::regex(told))) << told;
    EXPECT_EQ(logged.find("fast [0-9]+ ms < INFO hash"), std::string::npos);
    std::vector<int> left;
    const std::regex time_left("slow [0-9]+ ms < INFO time_left ([0-9]+)\n");
    // The iterator keeps pointers to the text and the pattern, so both must be named variables
    // that outlive the loop; a temporary regex would leave it dangling.
    for (auto it = std::sregex_iterator(logged.begin(), logged.end(), time_left); it != std::sregex_iterator(); ++it)
        left.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(left.size(), 12u);
    // Each reply of 250 ms takes its time off the clock. The runner's watch starts once the
    // request is written, and the engine may have begun its wait before then (a loaded machine
    // holds the runner back there), so a reply may count a little less: half of it at least.
    for (size_t g = 0; g < 4; ++g) {
        // Three entries belong to each game, so game g starts at 3 * g; this needs the log to hold
        // the games one after another. The clock is full again at the start of each. With exact
        // 250 ms replies a game would read 5000, 4750, 4500; the bounds ask only for 4875 or less,
        // then 125 less again.
        EXPECT_EQ(left[3 * g], 5000);
        EXPECT_LE(left[3 * g + 1], 5000 - 125);
        EXPECT_LE(left[3 * g + 2], left[3 * g + 1] - 125);
    }
    // Only the slow engine was given --pid-dir, so only its processes write a pid file.
    expect_no_engine_left(2);
}

TEST_F(SelfplayTournament, AnOpeningsFileUsedTwiceGivesDistinctGames) {
    // Deterministic engines on two openings, each played four times (two rounds): the second
    // round turns each opening, so no game repeats another.
    std::ofstream(dir_ / "two.txt") << "# offsets, then letters\n1,0, 0,2, -1,1\nh8 j9 g10\n";
    const fs::path json = dir_ / "games.json";
    const RunOutput run = selfplay(with_engines({"--openings", (dir_ / "two.txt").string(), "--games", "8",
                                                 "--tolerance-ms", "5000", "--json", json.string()},
                                                stand_in("--seed 1"), stand_in("--seed 2")),
                                   120);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nrepeats: 0 games have the same moves as an earlier game\n"), std::string::npos)
        << run.out;
    const Json j = read_json(json);
    ASSERT_EQ(j["games"].size(), 8u);
    std::set<Json> openings;
    for (const Json& g : j["games"]) {
        const int round = g["round"];
        // Traced through: rounds 0 and 1 play openings 0 and 1 as written, rounds 2 and 3 play 0
        // and 1 again under a symmetry other than 0. That makes the four different sets of stones
        // expected after the loop.
        EXPECT_EQ(g["opening"]["index"], round % 2);
        EXPECT_EQ(g["opening"]["symmetry"] != 0, round >= 2) << g.dump();
        openings.insert(g["opening"]["stones"]);
    }
    EXPECT_EQ(openings.size(), 4u);
}

TEST_F(SelfplayTournament, ShardsRunThroughGnuParallelMergeIntoTheOneMachineRun) {
#ifndef QUINTET_PARALLEL_PATH
    // The path is a macro set by the build. Without it the test reports itself as skipped, and the
    // rest of its body is not even compiled.
    GTEST_SKIP() << "GNU parallel was not found at configure time (Debian package parallel)";
#else
    const std::vector<std::string> options =
        three({"--games", "6", "--opening-moves", "3", "--seed", "8", "--tolerance-ms", "5000"});
    // A copy, because the shards below must get the same options, seed included; the runs can
    // agree only if nothing but the output file and the shard differs.
    std::vector<std::string> whole = options;
    whole.insert(whole.end(), {"--json", (dir_ / "whole.json").string()});
    const RunOutput one = selfplay(whole, 120);
    ASSERT_TRUE(one.finished) << one.out << one.err;
    ASSERT_EQ(one.exit_code, 0) << one.out << one.err;

    // parallel selfplay ... --shard {}/2 --json shard-{}.json ::: 1 2, each argument quoted.
    std::vector<std::string> argv = {
        QUINTET_PARALLEL_PATH, "--will-cite", "--halt", "now,fail=1", "--jobs", "2", "--quote", QUINTET_SELFPLAY_PATH};
    // These follow the program's path and so become part of the command that parallel runs. An
    // engine's cmd= argument holds spaces, and --quote keeps it in one piece through the shell
    // that parallel starts.
    argv.insert(argv.end(), options.begin(), options.end());
    // parallel puts each value after ":::" in place of {}: the first job gets --shard 1/2 and
    // writes shard-1.json, the second 2/2 and shard-2.json, so the jobs never share a file.
    argv.insert(argv.end(), {"--shard", "{}/2", "--json", (dir_ / "shard-{}.json").string(), ":::", "1", "2"});
    quintet::ChildProcess child;
    std::string error;
    ASSERT_TRUE(quintet::start_child(child, argv, {}, error)) << error;
    quintet::close_child_input(child);
    const RunOutput shards = finish(child, 240);
    ASSERT_TRUE(shards.finished) << shards.out << shards.err;
    ASSERT_EQ(shards.exit_code, 0) << shards.out << shards.err;
    // Three pairs of six games make 18, counted over the output of both shards together.
    EXPECT_EQ(game_lines(shards.out).size(), 18u) << shards.out;

    const fs::path merged = dir_ / "merged.json";
    // The shards are given in reverse, yet the heading must list 1/2 before 2/2 and the games must
    // come out in order: the order of the arguments must not matter.
    const RunOutput merge = selfplay(
        {"merge", (dir_ / "shard-2.json").string(), (dir_ / "shard-1.json").string(), "--json", merged.string()}, 60);
    ASSERT_TRUE(merge.finished) << merge.out << merge.err;
    ASSERT_EQ(merge.exit_code, 0) << merge.out << merge.err;
    EXPECT_EQ(merge.out.rfind("merge: 2 files, shard 1/2 2/2: 18 of 18 games\n", 0), 0u) << merge.out;
    // The same games, so the same summary, but for the reply times of another run.
    EXPECT_EQ(summary_of(without_times(merge.out)), summary_of(without_times(one.out)));
    Json a = read_json(dir_ / "whole.json"), b = read_json(merged);
    // Pointers, because a list of the values themselves would hold copies and the erasures would
    // be lost. What is left after the state and the times are gone, such as results and ratings,
    // must be equal to the last digit.
    for (Json* j : {&a, &b}) {
        Json& summary = (*j)["summary"];
        summary.erase("state");
        summary.erase("max_reply_ms");
        for (Json& e : summary["engines"]) {
            e.erase("used_ms");
            e.erase("max_reply_ms");
        }
    }
    EXPECT_EQ(a["summary"], b["summary"]);
    ASSERT_EQ(b["games"].size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        // Copies, so that the times can be blanked in both without changing the documents. The id
        // must equal the index, which shows that the merged games are sorted and that game i is
        // compared with its own counterpart.
        Json x = a["games"][i], y = b["games"][i];
        for (Json* g : {&x, &y}) {
            (*g)["reply_ms"] = nullptr;
            (*g)["clocks"] = nullptr;
        }
        EXPECT_EQ(x["id"], static_cast<int>(i));
        EXPECT_EQ(x, y) << i;
    }

    // Files that are not shards of one run are refused.
    struct Refused {
        std::vector<std::string> files;
        std::string message;
    };
    // Each message starts with the bare name of the second file, the one that does not fit; the
    // check below puts the folder in front. The first case gives the same shard twice, the second
    // adds the file of the undivided run.
    const Refused refused[] = {
        {{"shard-1.json", "shard-1.json"},
         "shard-1.json and " + (dir_ / "shard-1.json").string() + " are both shard 1/2"},
        {{"shard-1.json", "whole.json"},
         "whole.json is not a shard of the run of " + (dir_ / "shard-1.json").string() +
             ": they were cut into different numbers of shards"},
    };
    for (const Refused& r : refused) {
        std::vector<std::string> args = {"merge"};
        for (const std::string& f : r.files) args.push_back((dir_ / f).string());
        const RunOutput bad = selfplay(args, 60);
        ASSERT_TRUE(bad.finished);
        EXPECT_EQ(bad.exit_code, 1);
        // Joining an empty name to dir_ adds only the separator, so the message begins with the
        // file's full path. The comparison is for equality: nothing else may appear on standard
        // error.
        EXPECT_EQ(bad.err, "selfplay merge: " + (dir_ / "").string() + r.message + "\n");
    }
#endif
}

// The number asked for is far beyond what is found before the signal, so the search is still
// running when it arrives.
TEST_F(SelfplayTournament, CtrlCWhileMakingOpeningsWritesThoseFound) {
    quintet::ChildProcess child;
    std::string error;
    ASSERT_TRUE(quintet::start_child(
        child, {QUINTET_SELFPLAY_PATH, "--make-openings", "100000", "--opening-stones", "3", "--opening-depth", "2"},
        {}, error))
        << error;
    quintet::close_child_input(child);
    // Once it has kept some, the signal comes.
    const auto deadline = quintet::ChildClock::now() + std::chrono::seconds(120);
    // The first digit may not be 0, so a progress line with "0 of 100000 kept" does not end the
    // wait.
    const std::regex kept("make-openings: [1-9][0-9]* of 100000 kept");
    std::string line;
    // The text on standard error is looked at again after each read, which waits 50 ms at most;
    // the line read is not used. The outer deadline turns a search that never reports anything
    // into a failed assertion instead of an endless loop.
    while (!std::regex_search(child.err_text, kept) && quintet::ChildClock::now() < deadline)
        quintet::read_child_line(child, line, quintet::ChildClock::now() + std::chrono::milliseconds(50));
    ASSERT_TRUE(std::regex_search(child.err_text, kept)) << "waited for an opening kept; saw: " << child.err_text;
    ASSERT_EQ(kill(child.pid, SIGINT), 0);
    const RunOutput run = finish(child, 60);
    ASSERT_TRUE(run.finished) << run.err;
    // 128 plus 2, the number of SIGINT: the status by which shells report a program ended by
    // Ctrl-C.
    EXPECT_EQ(run.exit_code, 130) << run.err;
    std::vector<quintet::selfplay::Opening> openings;
    // Standard output must itself be a valid openings file even after the interruption, which is
    // why its closing remark starts with "#". The number of openings parsed from it must then
    // match the number stated both there and on standard error.
    ASSERT_TRUE(quintet::selfplay::parse_openings(run.out, 15, openings, error)) << error << run.out;
    const std::string written = std::to_string(openings.size());
    EXPECT_NE(run.out.find("\n# " + written + " of the 100000 asked for: the search stopped"), std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("selfplay: stopped; wrote the " + written + " of 100000 openings found\n"),
              std::string::npos)
        << run.err;
}

}  // namespace
