// The match runner against stand-in engines that talk besides their moves, that cannot start,
// that break down in a game, that must find a file beside themselves; and Ctrl-C, SIGTERM and
// SIGHUP (the results written so far kept, the JSON saying so). After each run no engine process
// may be left.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "report_json.h"
#include "selfplay_fixture.h"
#include "sgf.h"

namespace {

using namespace selfplay_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Follows the engines' extra words to the places where they end up: the log, the runner's standard
// error and the move comments in the SGF.
TEST_F(SelfplayMatch, EnginesThatTalkBesidesTheirMovesAreScoredNormally) {
    const fs::path log = dir_ / "games.log", sgf = dir_ / "games.sgf";
    const RunOutput run =
        selfplay(with_engines({"--games", "4", "--opening-moves", "3", "--turn-ms", "2000", "--tolerance-ms", "5000",
                               "--log", log.string(), "--sgf", sgf.string()},
                              stand_in("--chatty --seed 1"), stand_in("--chatty --seed 2")),
                 120);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nforfeits: none\n"), std::string::npos) << run.out;
    const std::vector<std::string> games = game_lines(run.out);
    ASSERT_EQ(games.size(), 4u) << run.out;
    // Talk misread as a move would show up as another ending, so every game has to finish with a
    // five.
    for (const std::string& game : games) EXPECT_EQ(ending_of(game).rfind("five in a row: ", 0), 0u) << game;

    // The log has both directions of the protocol, start-up too, and the engines' standard
    // error; each move's last MESSAGE is its comment.
    const std::string logged = file_text(log);
    // The sign after the time tells the stream: > from the engine, < to the engine, ! its standard
    // error. The times vary from run to run, hence the patterns.
    for (const char* said :
         {"engine1 [0-9]+ ms > MESSAGE stand-in engine here", "engine2 [0-9]+ ms > DEBUG reading the protocol",
          "engine1 [0-9]+ ms > MESSAGE thinking about move 1", "engine2 [0-9]+ ms > DEBUG board read",
          "engine1 [0-9]+ ms < START 15", "engine2 [0-9]+ ms < INFO timeout_turn 2000",
          "engine1 [0-9]+ ms < INFO max_memory 367001600", "engine2 [0-9]+ ms ! stand-in at move 2"})
        EXPECT_TRUE(std::regex_search(logged, std::regex(said))) << said;
    // On the runner's standard error, each line of theirs names the engine and the game.
    for (int g = 1; g <= 4; ++g)
        for (const char* engine : {"engine1", "engine2"})
            EXPECT_NE(run.err.find(std::string("[")
                                       .append(engine)
                                       .append(", game ")
                                       .append(std::to_string(g))
                                       .append("] stand-in at move 1\n")),
                      std::string::npos)
                << run.err;
    // The engines also run once before the first game, and what they print then has no game number
    // to carry.
    EXPECT_NE(run.err.find("[engine1, before the games] stand-in starting\n"), std::string::npos) << run.err;
    // A last line without its newline is passed on once the engine has ended.
    EXPECT_NE(run.err.find("[engine2, game 4] stand-in ending\n"), std::string::npos) << run.err;
    const auto records = read_sgf(sgf);
    ASSERT_EQ(records.size(), 4u);
    for (const auto& record : records) {
        // Only the text from the first space on is compared; whatever stands before it is left
        // open.
        EXPECT_EQ(record.black.substr(record.black.find(' ')), " (stand-in greedy)");
        for (const auto& move : record.moves) {
            // Opening moves are passed over; a thinking time followed by the last message is
            // expected only on the moves the engines chose.
            if (move.opening) continue;
            EXPECT_NE(move.comment.find(" ms; thinking about move "), std::string::npos) << move.comment;
        }
    }
    // A pair of engines before the games and a pair for each of the four games: 2 + 2 * 4 = 10.
    expect_no_engine_left(2 + 2 * 4);
}

TEST_F(SelfplayMatch, AnEngineThatCannotPlayStopsTheMatchBeforeAnyGame) {
    struct Case {
        const char* name;
        std::string engine2;
        std::string problem;
    };
    // engine1 works in each case, so the message has to blame engine2. The cases cover an error
    // reply, an exit, a signal, silence, and a program that ends without reading its input.
    const Case cases[] = {
        {"answers START with ERROR", stand_in("--start error --spawn"),
         "answered START with \"ERROR this stand-in does not start\""},
        {"exits at START", stand_in("--start exit --spawn"), "exited with status 3 before answering START"},
        {"aborts at START", stand_in("--start abort"), "was killed by signal 6 (SIGABRT) before answering START"},
        {"hangs at START", stand_in("--start hang --spawn"), "did not answer START within 5000 ms"},
        {"exits at once", "/bin/false", "exited with status 1 before answering START"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sgf = dir_ / "games.sgf";
        const RunOutput run =
            selfplay(with_engines({"--games", "4", "--sgf", sgf.string()}, stand_in(""), c.engine2), 60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        // Status 1, against 0 for a match with forfeits, tells a caller that no game was played.
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        // The whole text is compared, so nothing else may reach standard error, and the engine's
        // command is quoted as it was given.
        EXPECT_EQ(run.err, "selfplay: engine2 (" + c.engine2 + ") cannot play: it " + c.problem + "\n");
        EXPECT_EQ(run.out, "");
        // A match that cannot start leaves no SGF behind, not even an empty one.
        EXPECT_FALSE(fs::exists(sgf));
        expect_no_engine_left(c.engine2 == "/bin/false" ? 1 : 2);
    }
}

TEST_F(SelfplayMatch, AFaultDuringAGameForfeitsIt) {
    // ending is the key in the forfeit count and also names the SGF file, words is how the game's
    // line ends, and detail is the reason given in brackets.
    struct Case {
        const char* name;
        std::string engine1;
        const char* ending;
        const char* words;
        std::string detail;
        const char* result_code;  // engine2 wins as White in game 1 and as Black in game 2
    };
    // The limit for the hang is the turn time plus the tolerance, 1000 + 2000 = 3000 ms. Running
    // out of time gives T in the result, the other two faults F.
    const Case cases[] = {
        {"crashes", stand_in("--crash-at 2 --spawn"), "crash", "engine1 crashed: engine2 wins",
         "engine1 was killed by signal 6 (SIGABRT) instead of replying", "F"},
        {"hangs", stand_in("--hang-at 2 --spawn"), "time", "engine1 ran out of time: engine2 wins",
         "engine1 no reply within 3000 ms", "T"},
        {"refuses", stand_in("--error-at 2"), "error", "engine1 refused to move: engine2 wins",
         "engine1 answered the move request with \"ERROR no move from me\"", "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named after the ending, so each case reads its own file and not one from the case
        // before.
        const fs::path sgf = dir_ / (std::string(c.ending) + ".sgf");
        const RunOutput run = selfplay(with_engines({"--games", "2", "--opening-moves", "2", "--turn-ms", "1000",
                                                     "--tolerance-ms", "2000", "--sgf", sgf.string()},
                                                    c.engine1, stand_in("--seed 2")),
                                       60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        // A forfeit is a result of the match, not a failure of the runner, so the status stays 0.
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        const std::vector<std::string> games = game_lines(run.out);
        ASSERT_EQ(games.size(), 2u) << run.out;
        for (const std::string& game : games) {
            EXPECT_EQ(ending_of(game), c.words) << game;
            EXPECT_NE(game.find("(" + c.detail + ")"), std::string::npos) << game;
        }
        // engine1 breaks down in both games: the match goes on after the first forfeit, and the
        // count is 2.
        EXPECT_NE(run.out.find(std::string("\nforfeits: engine1 ") + c.ending + " 2\n"), std::string::npos) << run.out;
        const auto records = read_sgf(sgf);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].result, std::string("W+") + c.result_code);
        EXPECT_EQ(records[1].result, std::string("B+") + c.result_code);
        // substr(8) drops engine1 and the space after it, so the check does not depend on how the
        // record names the engine. For the hang, what is left is: no reply within 3000 ms.
        for (const auto& record : records)
            EXPECT_NE(record.result_text.find(c.detail.substr(8)), std::string::npos) << record.result_text;
        expect_no_engine_left(4);
    }
}

TEST_F(SelfplayMatch, ASignalEndsTheMatchWithTheFinishedGamesWritten) {
    struct Case {
        int signal;
        int status;
        const char* name;
    };
    // The status follows the shell's convention of 128 plus the signal's number: 128 + 2 = 130,
    // 128 + 15 = 143, 128 + 1 = 129.
    for (const Case& c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}, Case{SIGHUP, 129, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        // The outputs are named after the signal, so no case counts the files of another.
        const fs::path out = dir_ / c.name;
        quintet::ChildProcess child;
        std::string error;
        std::vector<std::string> argv = {QUINTET_SELFPLAY_PATH};
        // With 200 games asked for and only two at a time, the match is far from its end when the
        // signal comes after two results.
        const std::vector<std::string> options = with_engines(
            {"--games", "200", "--opening-moves", "3", "--concurrency", "2", "--turn-ms", "2000", "--tolerance-ms",
             "5000", "--sgf", out.string() + ".sgf", "--svg", (out / "svg").string(), "--json", out.string() + ".json"},
            stand_in("--seed 1 --delay-ms 10 --spawn"), stand_in("--seed 2 --delay-ms 10"));
        argv.insert(argv.end(), options.begin(), options.end());
        ASSERT_TRUE(quintet::start_child(child, argv, {}, error)) << error;
        quintet::close_child_input(child);
        // Two games in, with more under way, the signal comes.
        int seen = 0;
        std::string line;
        // Each line gets a fresh 120 seconds. The loop also stops on a timeout or at the end of
        // the output, and the check of seen then reports it.
        while (seen < 2 &&
               quintet::read_child_line(child, line, quintet::ChildClock::now() + 120s) == quintet::ChildRead::Line)
            if (line.rfind("game ", 0) == 0) ++seen;
        ASSERT_EQ(seen, 2);
        // Only the runner gets this signal. Ending its engines is left to it, which the last check
        // of the loop verifies.
        ASSERT_EQ(kill(child.pid, c.signal), 0);
        const RunOutput run = finish(child, 60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        EXPECT_EQ(run.exit_code, c.status) << run.out << run.err;

        // The loop above already took two game lines out of the stream, so run.out holds only the
        // later ones. With 3 lines there, the count is 5.
        const size_t counted = 2 + game_lines(run.out).size();
        // Had all 200 games been counted, the signal would have come too late to test anything.
        EXPECT_LT(counted, 200u);
        EXPECT_NE(run.out.find("\ninterrupted by " + std::string(c.name) + ": " + std::to_string(counted) +
                               " games counted, "),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("\ngames: " + std::to_string(counted) + " ("), std::string::npos) << run.out;
        // The number printed has to agree with each output: the games in the SGF, the pictures in
        // the folder and the entries in the JSON.
        EXPECT_EQ(read_sgf(out.string() + ".sgf").size(), counted);
        size_t pictures = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out / "svg")) ++pictures;
        EXPECT_EQ(pictures, counted);
        // With exceptions turned off, a broken text gives a discarded value instead of a throw, so
        // JSON cut off in the middle shows as a failed check.
        const auto json = quintet::selfplay::Json::parse(file_text(out.string() + ".json"), nullptr, false);
        ASSERT_FALSE(json.is_discarded());
        EXPECT_EQ(json["summary"]["state"], "interrupted");
        EXPECT_EQ(json["games"].size(), counted);
        // One pair before the games and one for each counted game; with 5 counted that is 12.
        // Games cut short are not in the number.
        expect_no_engine_left(2 * (counted + 1));
    }
}

TEST_F(SelfplayMatch, EachEngineStartsInItsOwnFolder) {
    // The engine reads a file beside itself; the runner starts in another folder and names
    // the engine by a path relative to it.
    const fs::path engine_dir = dir_ / "engine";
    fs::create_directories(engine_dir);
    fs::create_directories(dir_ / "runner");
    // The engine is a copy, so that its folder is one this test controls, with only the program
    // and its book in it.
    fs::copy_file(QUINTET_STAND_IN_PATH, engine_dir / "stand_in");
    std::ofstream(engine_dir / "book.txt") << "openings\n";
    quintet::ChildProcess child;
    std::string error;
    // Kept in a named string because working_dir takes the bare pointer from c_str(), which has to
    // stay valid during start_child.
    const std::string runner = (dir_ / "runner").string();
    // book.txt is named without a folder, so it is found only when the engine's working folder is
    // its own, while ../engine/stand_in leads to the program only from the runner's folder. Both
    // have to hold before a game can be played.
    const std::string engine = "../engine/stand_in --needs book.txt --pid-dir " + pids_dir().string();
    ASSERT_TRUE(quintet::start_child(child,
                                     {QUINTET_SELFPLAY_PATH, "--games", "2", "--opening-moves", "2", "--tolerance-ms",
                                      "5000", "--engine1", engine, "--engine2", engine},
                                     {.working_dir = runner.c_str()}, error))
        << error;
    quintet::close_child_input(child);
    const RunOutput run = finish(child, 60);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(game_lines(run.out).size(), 2u) << run.out;
    // Two engines before the games and two for each of the two games: 2 + 2 * 2 = 6.
    expect_no_engine_left(6);
}

}  // namespace
