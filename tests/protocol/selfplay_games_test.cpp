// Whole games through the match runner: the engine against itself over the protocol, and
// scripted engines that each break one rule, or play a fixed line, to show how the runner
// judges them; the game records and pictures it writes, and the openings it plays.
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
#include "engine_process.h"
#include "match_board.h"
#include "sgf.h"

namespace {

struct RunOutput {
    bool finished = false;  // false when it was killed at the deadline
    int exit_code = -1;
    std::string text;  // stdout and stderr together
};

// Games of the real engine leave the runner a tolerance that no loaded machine uses up, so that
// a game between them ends in a five or a full board, never on time: only an engine that
// ignores its clock answers 10 s after its time.
const char* const RoomyToleranceMs = "10000";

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
    // Games lost on time, of both engines (the timing line). Unlike `late`, which also counts
    // the replies past the turn's time but inside the tolerance, it says nothing of the load.
    int time_losses = 0;
    long max_reply_ms = 0;
    std::vector<std::string> games;  // "<why>: <who wins>, moves <n>" for each game line, in order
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
        } else if (line.rfind("timing:", 0) == 0) {
            for (size_t at = line.find(" time_losses "); at != std::string::npos;
                 at = line.find(" time_losses ", at + 1))
                s.time_losses += std::atoi(line.c_str() + at + 13);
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
    const RunOutput run = selfplay({"--games", "2", "--size", "15", "--turn-ms", "200", "--tolerance-ms",
                                    RoomyToleranceMs, "--opening-moves", "4", "--seed", "7", "--log", log, "--engine1",
                                    quintet::test::engine_path(), "--engine2", quintet::test::engine_path()},
                                   600);
    ASSERT_TRUE(run.finished) << run.text;
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const MatchSummary s = parse_summary(run.text);
    ASSERT_TRUE(s.found) << run.text;
    EXPECT_EQ(s.illegal, 0) << run.text;
    EXPECT_EQ(s.time_losses, 0) << run.text;
    EXPECT_EQ(s.wins1 + s.wins2 + s.draws, 2) << run.text;
    ASSERT_EQ(s.games.size(), 2u) << run.text;
    for (const std::string& game : s.games) {
        SCOPED_TRACE(game);
        const bool decided = game.rfind("five in a row: ", 0) == 0 || game.rfind("the board is full: ", 0) == 0;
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
    std::vector<std::string> games;  // "<why>: <who wins>, moves <n>", engine1 first in game 1
    int time_losses;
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
    // From the empty board, where the scripted points are free. Only scripted engines play
    // against a scripted engine that sleeps: their replies are instant, so what is late is
    // the sleep's alone. The real engine's replies (the centre at once, or a search of its
    // 130 ms budget) get 2 s more than their time, far more than a loaded machine adds; it is
    // not more because the runner waits that long for the scripted engine's answer to ABOUT,
    // which never comes.
    const std::vector<std::string> quick = {"--empty-board", "--turn-ms", "300", "--tolerance-ms", "400"};
    const std::vector<std::string> roomy = {"--empty-board", "--turn-ms", "300", "--tolerance-ms", "2000"};
    const JudgedCase cases[] = {
        {"point off the board",
         "15,3",
         "engine",
         roomy,
         {"engine1 played an illegal move: engine2 wins, moves 0",
          "engine1 played an illegal move: engine2 wins, moves 1"},
         0,
         2},
        // The engine opens at the centre, so the second game's 7,7 is taken too.
        {"occupied point",
         "7,7 7,7",
         "engine",
         roomy,
         {"engine1 played an illegal move: engine2 wins, moves 2",
          "engine1 played an illegal move: engine2 wins, moves 1"},
         0,
         2},
        {"text instead of a move",
         "OK",
         "engine",
         roomy,
         {"engine1 played an illegal move: engine2 wins, moves 0",
          "engine1 played an illegal move: engine2 wins, moves 1"},
         0,
         2},
        {"reply after the turn limit",
         "@sleep 7,7",
         filler,
         quick,
         {"engine1 ran out of time: engine2 wins, moves 0", "engine1 ran out of time: engine2 wins, moves 1"},
         2,
         0},
        // Each reply takes a second of the 2.5 s match clock, so the third no longer fits (the
        // points are far apart, away from the other side's stones).
        {"match clock counted down by the replies",
         "@sleep 0,0 @sleep 14,14 @sleep 0,14",
         filler,
         {"--empty-board", "--turn-ms", "1500", "--match-ms", "2500", "--tolerance-ms", "400"},
         {"engine1 ran out of time: engine2 wins, moves 4", "engine1 ran out of time: engine2 wins, moves 5"},
         2,
         0},
        {"engine exits",
         "@exit",
         "engine",
         roomy,
         {"engine1 crashed: engine2 wins, moves 0", "engine1 crashed: engine2 wins, moves 1"},
         0,
         0},
        // A line of five or six in each direction, some completed inside the line; the move
        // counts show that four stones, or five with a gap, win nothing yet.
        {"row completed in its middle",
         "3,7 4,7 6,7 7,7 5,7",
         filler,
         quick,
         {"five in a row: engine1 wins, moves 9", "five in a row: engine1 wins, moves 10"},
         0,
         0},
        {"column completed at its end",
         "7,3 7,4 7,5 7,6 7,7",
         filler,
         quick,
         {"five in a row: engine1 wins, moves 9", "five in a row: engine1 wins, moves 10"},
         0,
         0},
        {"diagonal from the corner",
         "0,0 1,1 3,3 4,4 2,2",
         filler,
         quick,
         {"five in a row: engine1 wins, moves 9", "five in a row: engine1 wins, moves 10"},
         0,
         0},
        {"six on the other diagonal",
         "9,1 8,2 6,4 5,5 4,6 7,3",
         filler,
         quick,
         {"five in a row: engine1 wins, moves 11", "five in a row: engine1 wins, moves 12"},
         0,
         0},
        {"full board without a five",
         fill_of_six(true),
         fill_of_six(false),
         {"--empty-board", "--size", "6", "--turn-ms", "300", "--tolerance-ms", "200"},
         {"the board is full: draw, moves 36", "the board is full: draw, moves 36"},
         0,
         0},
    };
    for (const JudgedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.options;
        const auto command = [&](const std::string& side) {
            return side == "engine" ? quintet::test::engine_path() : scripted(side);
        };
        options.insert(options.end(),
                       {"--games", "2", "--engine1", command(c.engine1), "--engine2", command(c.engine2)});
        const RunOutput run = selfplay(options, 60);
        ASSERT_TRUE(run.finished) << run.text;
        EXPECT_EQ(run.exit_code, 0) << run.text;
        const MatchSummary s = parse_summary(run.text);
        ASSERT_TRUE(s.found) << run.text;
        EXPECT_EQ(s.games, c.games) << run.text;
        EXPECT_EQ(s.time_losses, c.time_losses) << run.text;
        EXPECT_EQ(s.illegal, c.illegal) << run.text;
    }
}

TEST_F(SelfplayGames, RejectsBadUsageWithStatusTwo) {
    const std::string engine = quintet::test::engine_path();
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

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t count_of(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A game as the runner's log tells it.
struct LoggedGame {
    std::string first;
    std::vector<std::string> opening;                        // "x,y"
    std::vector<std::pair<std::string, std::string>> moves;  // engine, "x,y"
};

// The log's lines: "game <n> first <engine>", "opening x,y ...", "<number> <engine> x,y <ms> ms"
// and the game's summary line.
std::vector<LoggedGame> read_log(const std::filesystem::path& path) {
    std::vector<LoggedGame> games;
    std::istringstream lines(file_text(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, word;
        words >> first;
        if (first == "game" && line.find(": ") == std::string::npos) {
            games.push_back({});
            words >> word >> word >> games.back().first;
        } else if (games.empty() || first.empty()) {
            continue;
        } else if (first == "opening") {
            while (words >> word) games.back().opening.push_back(word);
        } else if (std::isdigit(static_cast<unsigned char>(first[0]))) {
            std::string engine, point;
            words >> engine >> point;
            games.back().moves.emplace_back(engine, point);
        }
    }
    return games;
}

TEST_F(SelfplayGames, RecordsEveryGameAsSgfAndAsAPicture) {
    // An opening of three stones leaves White to move: the engine that moves first plays White.
    std::ofstream(dir_ / "openings.txt") << "# one opening\n0,0, 1,0, 0,1\n";
    const std::string engine = quintet::test::engine_path();
    const RunOutput run = selfplay({"--games", "2", "--turn-ms", "200", "--tolerance-ms", RoomyToleranceMs,
                                    "--openings", (dir_ / "openings.txt").string(), "--log",
                                    (dir_ / "games.log").string(), "--sgf", (dir_ / "games.sgf").string(), "--svg",
                                    (dir_ / "pictures").string(), "--engine1", engine, "--engine2", engine},
                                   600);
    ASSERT_TRUE(run.finished) << run.text;
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const MatchSummary s = parse_summary(run.text);
    ASSERT_TRUE(s.found) << run.text;
    ASSERT_EQ(s.games.size(), 2u) << run.text;
    EXPECT_NE(run.text.find("\nestimate: score "), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("\npairs: 1 scoring "), std::string::npos) << run.text;

    const std::vector<LoggedGame> logged = read_log(dir_ / "games.log");
    std::vector<quintet::sgf::GameRecord> records;
    std::string error;
    ASSERT_TRUE(quintet::sgf::read_games(file_text(dir_ / "games.sgf"), records, error)) << error;
    ASSERT_EQ(logged.size(), 2u);
    ASSERT_EQ(records.size(), 2u);
    // The runner names each engine by its ABOUT line.
    const std::string program = "quintet " QUINTET_VERSION;
    const std::string name[2] = {"engine1 (" + program + ")", "engine2 (" + program + ")"};
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE("game " + std::to_string(g + 1));
        const quintet::sgf::GameRecord& r = records[g];
        const LoggedGame& log = logged[g];
        EXPECT_EQ(r.size, 15);
        EXPECT_EQ(log.first, g == 0 ? "engine1" : "engine2");
        EXPECT_EQ(r.white, name[g]);
        EXPECT_EQ(r.black, name[1 - g]);

        // The same stones as the runner's log, the opening marked, each engine's in its colour.
        ASSERT_EQ(r.moves.size(), log.opening.size() + log.moves.size());
        EXPECT_EQ(log.opening, (std::vector<std::string>{"7,7", "8,7", "7,8"}));
        for (size_t i = 0; i < r.moves.size(); ++i) {
            SCOPED_TRACE(i);
            const bool opening = i < log.opening.size();
            EXPECT_EQ(r.moves[i].opening, opening);
            const std::string point = quintet::match::point_text(r.moves[i].point);
            if (opening) {
                EXPECT_EQ(point, log.opening[i]);
                continue;
            }
            const auto& [mover, logged_point] = log.moves[i - log.opening.size()];
            EXPECT_EQ(point, logged_point);
            EXPECT_EQ(i % 2 == 0 ? r.black : r.white, mover + " (" + program + ")");
            EXPECT_EQ(r.moves[i].comment.substr(r.moves[i].comment.find(' ') + 1), "ms");
        }

        // The result, by colour and in words: the five the last stone made, or, when the engines
        // filled the board (two engines at 200 ms a move can), a draw.
        const std::string& game_line = s.games[g];
        quintet::match::MatchBoard board;
        ASSERT_TRUE(quintet::sgf::replay(r, board, error)) << error;
        char file[32];
        std::snprintf(file, sizeof file, "game-%03zu.svg", g + 1);
        const std::string svg = file_text(dir_ / "pictures" / file);
        EXPECT_EQ(count_of(svg, "<circle class=\"stone "), r.moves.size());
        if (game_line.rfind("the board is full: ", 0) == 0) {
            EXPECT_EQ(game_line, "the board is full: draw, moves 225");
            EXPECT_EQ(r.moves.size(), 225u);
            EXPECT_EQ(r.result, "0");
            EXPECT_EQ(r.result_text, "the board is full: draw");
            for (const auto& m : r.moves) EXPECT_FALSE(quintet::match::makes_five(board, m.point)) << game_line;
            EXPECT_EQ(count_of(svg, "class=\"five\""), 0u);
            continue;
        }
        ASSERT_EQ(game_line.rfind("five in a row: ", 0), 0u) << game_line;
        const std::string winner = game_line.substr(15, game_line.find(' ', 15) - 15);
        EXPECT_EQ(game_line, "five in a row: " + winner + " wins, moves " + std::to_string(r.moves.size()));
        const bool black_won = r.black.rfind(winner, 0) == 0;
        EXPECT_EQ(r.result, black_won ? "B+" : "W+");
        EXPECT_EQ(r.result_text, "five in a row: " + winner + " wins");
        EXPECT_TRUE(quintet::match::makes_five(board, r.moves.back().point));
        EXPECT_EQ(r.moves.size() % 2 == 1, black_won);
        // Its picture draws the five's line.
        EXPECT_EQ(count_of(svg, "class=\"five\""), 1u);
    }
}

TEST_F(SelfplayGames, RecordsAFaultAsAWinForTheOtherColour) {
    // engine1 answers off the board: as Black in game 1 before any stone, as White in game 2.
    const RunOutput run =
        selfplay({"--empty-board", "--games", "2", "--turn-ms", "300", "--sgf", (dir_ / "games.sgf").string(),
                  "--engine1", scripted("15,3 15,3"), "--engine2", scripted("10,0 10,2")},
                 60);
    ASSERT_TRUE(run.finished) << run.text;
    ASSERT_EQ(run.exit_code, 0) << run.text;
    std::vector<quintet::sgf::GameRecord> records;
    std::string error;
    ASSERT_TRUE(quintet::sgf::read_games(file_text(dir_ / "games.sgf"), records, error)) << error;
    ASSERT_EQ(records.size(), 2u);
    // An engine that does not answer ABOUT is named by its program's file name.
    const char* const expected[2][3] = {{"engine1 (scripted_engine)", "W+F", ""},
                                        {"engine2 (scripted_engine)", "B+F", "10,0"}};
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(records[g].black, expected[g][0]);
        EXPECT_EQ(records[g].result, expected[g][1]);
        EXPECT_EQ(records[g].result_text.rfind(
                      "engine1 played an illegal move: engine2 wins (replied \"15,3\", off the 15x15 board after ", 0),
                  0u)
            << records[g].result_text;
        std::string stones;
        for (const auto& m : records[g].moves) stones += quintet::match::point_text(m.point);
        EXPECT_EQ(stones, expected[g][2]);
    }
}

TEST_F(SelfplayGames, PlaysEachOpeningTwiceWithTheEnginesSwapped) {
    // Engines that exit at their first move end every game at once, so many games are cheap.
    const std::string quits = scripted("@exit");
    struct OpeningsCase {
        const char* name;
        std::vector<std::string> options;
        size_t games;     // 0: twice the openings, at least 48
        size_t distinct;  // openings among the games; 0: one a pair
    };
    const std::string two = (dir_ / "two.txt").string();
    std::ofstream(two) << "0,0, 1,1\n\n# the second\n-1,0, 2,2, 0,2\n";
    const OpeningsCase cases[] = {
        {"the built-in openings, by default", {}, 0, 0},
        {"the built-in openings, with a number of games", {"--games", "6"}, 6, 3},
        // Round again, each opening is turned by 90 degrees: four openings in seven games.
        {"a file's openings, round again for more games", {"--openings", two, "--games", "7"}, 7, 4},
    };
    for (const OpeningsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--log", (dir_ / "games.log").string(), "--engine1", quits, "--engine2", quits});
        const RunOutput run = selfplay(options, 60);
        ASSERT_TRUE(run.finished) << run.text;
        ASSERT_EQ(run.exit_code, 0) << run.text;
        const std::vector<LoggedGame> games = read_log(dir_ / "games.log");
        if (c.games == 0) {
            EXPECT_GE(games.size(), 48u);
            EXPECT_EQ(games.size() % 2, 0u);
        } else {
            EXPECT_EQ(games.size(), c.games);
        }
        const MatchSummary s = parse_summary(run.text);
        EXPECT_EQ(s.wins1 + s.wins2 + s.draws, static_cast<int>(games.size())) << run.text;
        EXPECT_NE(run.text.find("\npairs: " + std::to_string(games.size() / 2) + " scoring "), std::string::npos)
            << run.text;
        std::set<std::vector<std::string>> openings;
        for (size_t i = 0; i < games.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(games[i].first, i % 2 == 0 ? "engine1" : "engine2");
            EXPECT_GE(games[i].opening.size(), 2u);
            EXPECT_LE(games[i].opening.size(), 5u);
            if (i % 2 == 1) {
                EXPECT_EQ(games[i].opening, games[i - 1].opening);
            }
            openings.insert(games[i].opening);
        }
        EXPECT_EQ(openings.size(), c.distinct == 0 ? games.size() / 2 : c.distinct);
        if (c.options.size() > 2) {
            ASSERT_EQ(games.size(), 7u);
            EXPECT_EQ(games[0].opening, (std::vector<std::string>{"7,7", "8,8"}));
            EXPECT_EQ(games[2].opening, (std::vector<std::string>{"6,7", "9,9", "7,9"}));
            EXPECT_EQ(games[4].opening, (std::vector<std::string>{"7,7", "6,8"}));
            EXPECT_EQ(games[6].opening, (std::vector<std::string>{"7,6", "5,9", "5,7"}));
        }
    }

    // From the empty board only when asked, and then judged game by game.
    const RunOutput run = selfplay({"--empty-board", "--games", "3", "--log", (dir_ / "games.log").string(),
                                    "--engine1", quits, "--engine2", quits},
                                   60);
    ASSERT_TRUE(run.finished) << run.text;
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const std::vector<LoggedGame> games = read_log(dir_ / "games.log");
    ASSERT_EQ(games.size(), 3u);
    for (const LoggedGame& game : games) EXPECT_TRUE(game.opening.empty());
    EXPECT_EQ(run.text.find("\npairs: "), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("(from games)"), std::string::npos) << run.text;
}

TEST_F(SelfplayGames, RejectsBadOpeningsWithStatusTwo) {
    const std::string engine = quintet::test::engine_path();
    const std::string bad = (dir_ / "bad.txt").string();
    std::ofstream(bad) << "0,0, 1,0\n9,0, 0,0\n";
    const std::string empty = (dir_ / "empty.txt").string();
    std::ofstream{empty};
    struct Usage {
        std::vector<std::string> options;
        std::string message;
    };
    const Usage usages[] = {
        {{"--openings", bad}, "selfplay: " + bad + ": line 2: stone 1 (9,0) is off the 15x15 board\n"},
        {{"--openings", (dir_ / "missing.txt").string()},
         "selfplay: cannot read " + (dir_ / "missing.txt").string() + "\n"},
        {{"--openings", empty}, "selfplay: " + empty + " is empty\n"},
        {{"--openings", bad, "--opening-moves", "2"},
         "selfplay: --openings, --opening-moves and --empty-board do not go together\n"},
        {{"--size", "20"},
         "selfplay: there are built-in openings for 15x15 only: give --openings FILE, "
         "--opening-moves K or --empty-board\n"},
    };
    for (const Usage& u : usages) {
        SCOPED_TRACE(u.message);
        std::vector<std::string> options = u.options;
        options.insert(options.end(), {"--engine1", engine, "--engine2", engine});
        const RunOutput run = selfplay(options, 20);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 2) << run.text;
        EXPECT_EQ(run.text.rfind(u.message, 0), 0u) << run.text;
        EXPECT_EQ(run.text.find("results:"), std::string::npos) << run.text;
    }
}

}  // namespace
