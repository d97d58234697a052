// The match runner under each rule: every engine is told the rule, the referee judges an
// overline by it (a win under freestyle, no win under standard, and under renju Black's loss
// on a forbidden point but White's win), a double three loses for Black under renju only, and
// the game's line, the log, the JSON, the SGF and the picture say so. Openings made for renju
// are judged under renju; each rule plays its own built-in openings by default, and they come
// again from the command that made them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "openings.h"
#include "rule_games.h"
#include "selfplay_fixture.h"
#include "sgf.h"

namespace {

using namespace selfplay_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

using quintet::test::BlackDoubleThree;
using quintet::test::BlackSix;
using quintet::test::WhiteSix;

struct RuleCase {
    const char* name;
    // Of rule_games.h: its stones but the last are the opening, and both engines prefer the
    // last, so that the side to move after the opening plays it.
    const std::vector<quintet::match::Point>& game;
    const char* rule;        // --rule
    const char* named;       // the rule's name in the records
    int draw_after;          // 0: none; else the game must go on past the deciding point
    const char* endings[2];  // of games 1 and 2 (engine1 moves first after the opening in game 1)
    const char* result;      // SGF RE of both games
    const char* forbidden;   // the kind when Black loses on a forbidden point, else ""
};

TEST_F(SelfplayMatch, TheRefereeJudgesByTheRuleItTellsTheEngines) {
    const RuleCase cases[] = {
        {"Black's six, freestyle",
         BlackSix,
         "0",
         "freestyle",
         0,
         {"five in a row: engine1 wins", "five in a row: engine2 wins"},
         "B+",
         ""},
        {"Black's six, standard",
         BlackSix,
         "1",
         "standard",
         12,
         {"adjudicated at 12 moves: draw", "adjudicated at 12 moves: draw"},
         "0",
         ""},
        {"Black's six, renju",
         BlackSix,
         "renju",
         "renju",
         0,
         {"engine1 played a forbidden point: engine2 wins", "engine2 played a forbidden point: engine1 wins"},
         "W+F",
         "overline"},
        {"White's six, freestyle",
         WhiteSix,
         "freestyle",
         "freestyle",
         0,
         {"five in a row: engine1 wins", "five in a row: engine2 wins"},
         "W+",
         ""},
        {"White's six, standard",
         WhiteSix,
         "standard",
         "standard",
         13,
         {"adjudicated at 13 moves: draw", "adjudicated at 13 moves: draw"},
         "0",
         ""},
        {"White's six, renju",
         WhiteSix,
         "4",
         "renju",
         0,
         {"five in a row: engine1 wins", "five in a row: engine2 wins"},
         "W+",
         ""},
        {"a double three, freestyle",
         BlackDoubleThree,
         "0",
         "freestyle",
         10,
         {"adjudicated at 10 moves: draw", "adjudicated at 10 moves: draw"},
         "0",
         ""},
        {"a double three, renju",
         BlackDoubleThree,
         "4",
         "renju",
         0,
         {"engine1 played a forbidden point: engine2 wins", "engine2 played a forbidden point: engine1 wins"},
         "W+F",
         "double three"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path openings = dir_ / "opening.txt", json = dir_ / "games.json", sgf = dir_ / "games.sgf",
                       log = dir_ / "games.log", svg = dir_ / "svg";
        std::ofstream(openings) << quintet::test::offsets_from_centre(c.game, c.game.size() - 1) << "\n";
        const std::string move = quintet::match::point_text(c.game.back());
        std::vector<std::string> options = {"--rule",  c.rule,        "--openings",     openings.string(),
                                            "--games", "2",           "--tolerance-ms", "5000",
                                            "--json",  json.string(), "--sgf",          sgf.string(),
                                            "--log",   log.string(),  "--svg",          svg.string()};
        if (c.draw_after > 0) options.insert(options.end(), {"--draw-after", std::to_string(c.draw_after)});
        const RunOutput run =
            selfplay(with_engines(options, stand_in("--prefer " + move), stand_in("--prefer " + move)), 60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

        // The game's line says who won and why, and the heading the rule.
        const std::vector<std::string> games = game_lines(run.out);
        ASSERT_EQ(games.size(), 2u) << run.out;
        const std::string rule_word = c.named;
        EXPECT_NE(run.out.find("15x15 " + rule_word + ","), std::string::npos) << run.out;
        const char* forfeits = *c.forbidden ? "forfeits: engine1 forbidden 1 | engine2 forbidden 1" : "forfeits: none";
        EXPECT_NE(run.out.find(std::string("\n") + forfeits + "\n"), std::string::npos) << run.out;
        const std::vector<quintet::sgf::GameRecord> records = read_sgf(sgf);
        ASSERT_EQ(records.size(), 2u);
        const Json results = Json::parse(file_text(json));
        EXPECT_EQ(results["settings"]["rule"], rule_word);
        const std::string text_log = file_text(log);
        for (size_t g = 0; g < 2; ++g) {
            SCOPED_TRACE("game " + std::to_string(g + 1));
            EXPECT_EQ(ending_of(games[g]), c.endings[g]) << games[g];
            EXPECT_EQ(records[g].rule, rule_word);
            EXPECT_EQ(records[g].result, c.result);
            const Json& game = results["games"][g];
            const std::string loser = g == 0 ? "engine1" : "engine2";
            if (*c.forbidden == 0) {
                EXPECT_EQ(game["forbidden"], nullptr);
                EXPECT_EQ(games[g].find("forbidden"), std::string::npos) << games[g];
                continue;
            }
            // Why the move lost, wherever the game is told.
            const std::string why = std::string("forbidden point: ") + c.forbidden;
            EXPECT_NE(games[g].find("(" + loser + " played " + move + ", a " + why + ")"), std::string::npos)
                << games[g];
            EXPECT_NE(text_log.find("\n" + loser + ": played " + move + ", a " + why + "\n"), std::string::npos);
            EXPECT_EQ(game["ending"], "forbidden");
            EXPECT_EQ(game["forbidden"], c.forbidden);
            EXPECT_EQ(game["moves"].back(), move);
            EXPECT_NE(records[g].result_text.find(why), std::string::npos) << records[g].result_text;
            EXPECT_NE(records[g].moves.back().comment.find("; " + why), std::string::npos)
                << records[g].moves.back().comment;
            const std::string picture = file_text(svg / ("game-00" + std::to_string(g + 1) + ".svg"));
            EXPECT_NE(picture.find("class=\"forbidden\""), std::string::npos);
            EXPECT_NE(picture.find(why), std::string::npos);
        }
        // Every engine of every game was told the rule before its first move.
        const std::string bits = rule_word == "renju" ? "4" : rule_word == "standard" ? "1" : "0";
        const std::regex told("engine[12] [0-9]+ ms < INFO rule " + bits);
        int told_lines = 0;
        for (const std::string& line : lines_of(text_log)) told_lines += std::regex_match(line, told);
        EXPECT_EQ(told_lines, 4);
        fs::remove_all(svg);
    }
}

// Openings made for renju: the file says so, no stone of them wins or is Black's on a
// forbidden point (the runner reads them under renju), the inspector's threat search under
// renju finds no forced win for the side to move, the searches that judge them are renju's,
// and they play under --rule renju. With nine stones Black has five, enough for a double three.
TEST_F(SelfplayMatch, MakesOpeningsForTheRuleTheyArePlayedUnder) {
    const RunOutput run = selfplay(
        {"--make-openings", "4", "--rule", "renju", "--opening-stones", "9", "--opening-depth", "2", "--seed", "3"},
        120);
    ASSERT_TRUE(run.finished) << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(
        run.out.rfind("# Openings for renju on the 15x15 board, made by selfplay --make-openings 4 --rule renju ", 0),
        0u)
        << run.out;
    std::vector<quintet::selfplay::Opening> openings;
    std::string error;
    ASSERT_TRUE(quintet::selfplay::parse_openings(run.out, 15, openings, error, quintet::Rule::Renju))
        << error << run.out;
    ASSERT_EQ(openings.size(), 4u) << run.out;
    for (const auto& opening : openings) {
        std::string moves;
        for (const auto& p : opening) moves.append(" ").append(quintet::match::point_text(p));
        const std::string inspected = inspector_output("15\nrule 4\nmoves" + moves + "\nthreat\n");
        EXPECT_NE(inspected.find("\nthreat 0 calls "), std::string::npos) << moves << inspected;
    }

    // With eight stones Black's four can hold no forbidden point, so only the searches under
    // the rule can keep other openings than freestyle's from the same draws.
    const auto openings_only = [&](const char* rule) {
        const RunOutput made = selfplay(
            {"--make-openings", "6", "--rule", rule, "--opening-stones", "8", "--opening-depth", "2", "--seed", "3"},
            120);
        EXPECT_EQ(made.exit_code, 0) << made.err;
        std::string lines;
        for (const std::string& line : lines_of(made.out))
            if (line.rfind('#', 0) != 0) lines += line + "\n";
        return lines;
    };
    EXPECT_NE(openings_only("renju"), openings_only("freestyle"));

    std::ofstream(dir_ / "renju.txt") << run.out;
    const RunOutput played = selfplay(with_engines({"--rule", "renju", "--openings", (dir_ / "renju.txt").string(),
                                                    "--games", "2", "--tolerance-ms", "5000"},
                                                   stand_in(""), stand_in("--seed 1")),
                                      60);
    EXPECT_EQ(played.exit_code, 0) << played.out << played.err;
    EXPECT_EQ(game_lines(played.out).size(), 2u) << played.out;
}

// The built-in openings of each rule come again from the command their heading names: its
// first openings, made by it with a smaller count, are the file's first lines, and the
// heading is the file's but for the count. One test for each rule, so that they run at once.
class BuiltInOpenings : public SelfplayMatch, public ::testing::WithParamInterface<quintet::Rule> {};

TEST_P(BuiltInOpenings, ComeAgainFromTheirCommand) {
    const std::regex made_by("^# Openings for .* made by selfplay --make-openings ([0-9]+)( .*)\\.$");
    const std::vector<std::string> file = lines_of(std::string(quintet::selfplay::builtin_openings_15(GetParam())));
    std::smatch heading;
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(std::regex_match(file[0], heading, made_by)) << file[0];
    std::vector<std::string> options = {"--make-openings", "3"};
    std::istringstream words(heading[2].str());
    for (std::string word; words >> word;) options.push_back(word);
    const RunOutput run = selfplay(options, 600);
    ASSERT_TRUE(run.finished) << "no openings within 600 s; last progress: " << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string expected = file[0];
    expected.replace(static_cast<size_t>(heading.position(1)), static_cast<size_t>(heading.length(1)), "3");
    const auto first_openings = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (kept.size() < 3 && !line.empty() && line[0] != '#') kept.push_back(line);
        return kept;
    };
    const std::vector<std::string> made = lines_of(run.out);
    ASSERT_FALSE(made.empty()) << run.err;
    EXPECT_EQ(made[0], expected);
    EXPECT_EQ(first_openings(made), first_openings(file)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(EachRule, BuiltInOpenings,
                         ::testing::Values(quintet::Rule::Freestyle, quintet::Rule::Standard, quintet::Rule::Renju),
                         [](const ::testing::TestParamInfo<quintet::Rule>& rule) {
                             return std::string(quintet::rule_name(rule.param));
                         });

// Under a rule, a 15x15 match plays that rule's built-in openings by default, and says so.
TEST_F(SelfplayMatch, PlaysTheBuiltInOpeningsOfItsRule) {
    for (const quintet::Rule rule : {quintet::Rule::Standard, quintet::Rule::Renju}) {
        const std::string name = quintet::rule_name(rule);
        SCOPED_TRACE(name);
        std::vector<quintet::selfplay::Opening> openings;
        std::string error;
        ASSERT_TRUE(
            quintet::selfplay::parse_openings(quintet::selfplay::builtin_openings_15(rule), 15, openings, error, rule))
            << error;
        const fs::path sgf = dir_ / (name + ".sgf");
        const RunOutput run =
            selfplay(with_engines({"--rule", name, "--games", "2", "--tolerance-ms", "5000", "--sgf", sgf.string()},
                                  stand_in(""), stand_in("--seed 1")),
                     60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("match: 2 games in pairs on the " + std::to_string(openings.size()) + " built-in " +
                               name + " openings, 15x15 " + name + ","),
                  std::string::npos)
            << run.out;
        std::vector<std::string> first;
        for (const quintet::match::Point p : openings[0]) first.push_back(quintet::match::point_text(p));
        const std::vector<quintet::sgf::GameRecord> games = read_sgf(sgf);
        ASSERT_EQ(games.size(), 2u);
        for (const quintet::sgf::GameRecord& game : games) {
            std::vector<std::string> opened;
            for (const quintet::sgf::RecordMove& move : game.moves)
                if (move.opening) opened.push_back(quintet::match::point_text(move.point));
            EXPECT_EQ(opened, first) << "the first opening, as it is, in both games of the first pair";
        }
    }
}

}  // namespace
