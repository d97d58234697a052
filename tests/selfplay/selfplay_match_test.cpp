// The match runner against stand-in engines: engines that talk besides their moves, that
// cannot start, that break down in a game; games played at once coming out as if played one
// by one; the sequential test; Ctrl-C and SIGTERM; engines started in their own folder. After
// each run no engine process may be left: each stand-in writes its pid (and that of a helper
// it starts) into a folder, and the process table is read for them.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "openings.h"
#include "sgf.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct RunOutput {
    bool finished = false;  // false when it was killed at the deadline
    int exit_code = -1;
    std::string out, err;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> game_lines(const std::string& out) {
    std::vector<std::string> games;
    for (const std::string& line : lines_of(out))
        if (line.rfind("game ", 0) == 0) games.push_back(line);
    return games;
}

// The word for how a game ended, e.g. "five", from "game 3/8: engine1 five moves ...".
std::string ending_of(const std::string& game_line) {
    std::istringstream words(game_line.substr(game_line.find(": ") + 2));
    std::string winner, ending;
    words >> winner >> ending;
    return winner + " " + ending;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<quintet::sgf::GameRecord> read_sgf(const fs::path& path) {
    std::vector<quintet::sgf::GameRecord> games;
    std::string error;
    EXPECT_TRUE(quintet::sgf::read_games(file_text(path), games, error)) << error;
    return games;
}

// A process that is not running: no such process, or a zombie waiting for its parent.
bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() &&
           (text[name_end + 2] == 'Z' || text[name_end + 2] == 'X');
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
    void expect_no_engine_left(size_t least) const {
        size_t seen = 0;
        for (const auto& entry : fs::directory_iterator(pids_dir())) {
            const pid_t pid = std::stoi(entry.path().filename().string());
            ++seen;
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!gone(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(gone(pid)) << "engine process " << pid << " outlived the runner";
        }
        EXPECT_GE(seen, least);
    }

    fs::path dir_;
};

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
    for (const std::string& game : games) EXPECT_NE(ending_of(game).find(" five"), std::string::npos) << game;

    // Their lines, start-up ones too, are in the log; each move's last MESSAGE is its comment.
    const std::string logged = file_text(log);
    for (const char* said : {"engine1 said: MESSAGE stand-in engine here", "engine2 said: DEBUG reading the protocol",
                             "engine1 said: MESSAGE thinking about move 1", "engine2 said: DEBUG board read"})
        EXPECT_NE(logged.find(said), std::string::npos) << said;
    const auto records = read_sgf(sgf);
    ASSERT_EQ(records.size(), 4u);
    for (const auto& record : records) {
        EXPECT_EQ(record.black.substr(record.black.find(' ')), " (stand-in greedy)");
        for (const auto& move : record.moves) {
            if (move.opening) continue;
            EXPECT_NE(move.comment.find(" ms; thinking about move "), std::string::npos) << move.comment;
        }
    }
    expect_no_engine_left(2 + 2 * 4);
}

TEST_F(SelfplayMatch, AnEngineThatCannotPlayStopsTheMatchBeforeAnyGame) {
    struct Case {
        const char* name;
        std::string engine2;
        std::string problem;
    };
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
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_EQ(run.err, "selfplay: engine2 (" + c.engine2 + ") cannot play: it " + c.problem + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(sgf));
        expect_no_engine_left(c.engine2 == "/bin/false" ? 1 : 2);
    }
}

TEST_F(SelfplayMatch, AFaultDuringAGameForfeitsIt) {
    struct Case {
        const char* name;
        std::string engine1;
        const char* ending;
        std::string detail;
        const char* result_code;  // engine2 wins as White in game 1 and as Black in game 2
    };
    const Case cases[] = {
        {"crashes", stand_in("--crash-at 2 --spawn"), "crash",
         "engine1 was killed by signal 6 (SIGABRT) instead of replying", "F"},
        {"hangs", stand_in("--hang-at 2 --spawn"), "time", "engine1 no reply within 1400 ms", "T"},
        {"refuses", stand_in("--error-at 2"), "error",
         "engine1 answered the move request with \"ERROR no move from me\"", "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sgf = dir_ / (std::string(c.ending) + ".sgf");
        const RunOutput run = selfplay(with_engines({"--games", "2", "--opening-moves", "2", "--turn-ms", "400",
                                                     "--tolerance-ms", "1000", "--sgf", sgf.string()},
                                                    c.engine1, stand_in("--seed 2")),
                                       60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        const std::vector<std::string> games = game_lines(run.out);
        ASSERT_EQ(games.size(), 2u) << run.out;
        for (const std::string& game : games) {
            EXPECT_EQ(ending_of(game), std::string("engine2 ") + c.ending) << game;
            EXPECT_NE(game.find("(" + c.detail + ")"), std::string::npos) << game;
        }
        EXPECT_NE(run.out.find(std::string("\nforfeits: engine1 ") + c.ending + " 2\n"), std::string::npos) << run.out;
        const auto records = read_sgf(sgf);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].result, std::string("W+") + c.result_code);
        EXPECT_EQ(records[1].result, std::string("B+") + c.result_code);
        for (const auto& record : records)
            EXPECT_NE(record.result_text.find(c.detail.substr(8)), std::string::npos) << record.result_text;
        expect_no_engine_left(4);
    }
}

// Reply times differ from run to run; everything else must not.
std::string without_times(const std::string& text) {
    static const std::regex times("[0-9]+ ms|max_reply_ms [0-9]+");
    return std::regex_replace(text, times, "<time>");
}

std::vector<std::string> report_lines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(out))
        if (line.rfind("match:", 0) != 0) lines.push_back(without_times(line));
    return lines;
}

TEST_F(SelfplayMatch, GamesPlayedAtOnceComeOutAsIfPlayedOneByOne) {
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

TEST_F(SelfplayMatch, IdenticalEnginesRepeatTheirGamesAndTheSummarySaysSo) {
    // The same deterministic engine on both sides: the second game of a pair repeats the
    // first move for move, the colours' roles swapped between the engines.
    const RunOutput run = selfplay(with_engines({"--games", "6", "--opening-moves", "3", "--seed", "9"},
                                                stand_in("--seed 4"), stand_in("--seed 4")),
                                   60);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nrepeats: 3 games have the same moves as an earlier game\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" | split 1-1 by colour: 3 of 3\n"), std::string::npos) << run.out;
}

TEST_F(SelfplayMatch, TheSequentialTestStopsWhenItKnows) {
    // The engine against a random mover wins every game: H1 (+50 Elo) within two dozen pairs.
    RunOutput run =
        selfplay(with_engines({"--sprt", "0", "50", "--games", "200", "--turn-ms", "200", "--concurrency", "4"},
                              QUINTET_ENGINE_PATH, stand_in("--play random --seed 3")),
                 300);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("): H1 accepted (elo1)\n"), std::string::npos) << run.out;
    EXPECT_LE(game_lines(run.out).size(), 60u);
    // The decision came with the pair that crossed the bound, and nothing after it counted.
    const std::vector<std::string> games = game_lines(run.out);
    ASSERT_FALSE(games.empty());
    EXPECT_EQ(games.size() % 2, 0u);
    EXPECT_NE(run.out.find("\ngames: " + std::to_string(games.size()) + " ("), std::string::npos) << run.out;

    // Two engines of one strength (a seed apart) never accept H1 in a short seeded run.
    run = selfplay(with_engines({"--sprt", "0", "50", "--games", "60", "--opening-moves", "4", "--seed", "11",
                                 "--concurrency", "4"},
                                stand_in("--seed 1"), stand_in("--seed 2")),
                   300);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("H1 accepted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nsprt: llr "), std::string::npos) << run.out;
}

TEST_F(SelfplayMatch, ASignalEndsTheMatchWithTheFinishedGamesWritten) {
    struct Case {
        int signal;
        int status;
        const char* name;
    };
    for (const Case& c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}, Case{SIGHUP, 129, "SIGHUP"}}) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / c.name;
        quintet::ChildProcess child;
        std::string error;
        std::vector<std::string> argv = {QUINTET_SELFPLAY_PATH};
        const std::vector<std::string> options =
            with_engines({"--games", "200", "--opening-moves", "3", "--concurrency", "2", "--turn-ms", "2000",
                          "--tolerance-ms", "5000", "--sgf", out.string() + ".sgf", "--svg", (out / "svg").string()},
                         stand_in("--seed 1 --delay-ms 10 --spawn"), stand_in("--seed 2 --delay-ms 10"));
        argv.insert(argv.end(), options.begin(), options.end());
        ASSERT_TRUE(quintet::start_child(child, argv, {}, error)) << error;
        quintet::close_child_input(child);
        // Two games in, with more under way, the signal comes.
        int seen = 0;
        std::string line;
        while (seen < 2 &&
               quintet::read_child_line(child, line, quintet::ChildClock::now() + 120s) == quintet::ChildRead::Line)
            if (line.rfind("game ", 0) == 0) ++seen;
        ASSERT_EQ(seen, 2);
        ASSERT_EQ(kill(child.pid, c.signal), 0);
        const RunOutput run = finish(child, 60);
        ASSERT_TRUE(run.finished) << run.out << run.err;
        EXPECT_EQ(run.exit_code, c.status) << run.out << run.err;

        const size_t counted = 2 + game_lines(run.out).size();
        EXPECT_LT(counted, 200u);
        EXPECT_NE(run.out.find("\ninterrupted by " + std::string(c.name) + ": " + std::to_string(counted) +
                               " games counted, "),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("\ngames: " + std::to_string(counted) + " ("), std::string::npos) << run.out;
        EXPECT_EQ(read_sgf(out.string() + ".sgf").size(), counted);
        size_t pictures = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out / "svg")) ++pictures;
        EXPECT_EQ(pictures, counted);
        expect_no_engine_left(2 * (counted + 1));
    }
}

TEST_F(SelfplayMatch, EachEngineStartsInItsOwnFolder) {
    // The engine reads a file beside itself; the runner starts in another folder and names
    // the engine by a path relative to it.
    const fs::path engine_dir = dir_ / "engine";
    fs::create_directories(engine_dir);
    fs::create_directories(dir_ / "runner");
    fs::copy_file(QUINTET_STAND_IN_PATH, engine_dir / "stand_in");
    std::ofstream(engine_dir / "book.txt") << "openings\n";
    quintet::ChildProcess child;
    std::string error;
    const std::string runner = (dir_ / "runner").string();
    const std::string engine = "../engine/stand_in --needs book.txt --pid-dir " + pids_dir().string();
    ASSERT_TRUE(quintet::start_child(
        child,
        {QUINTET_SELFPLAY_PATH, "--games", "2", "--opening-moves", "2", "--engine1", engine, "--engine2", engine},
        {.working_dir = runner.c_str()}, error))
        << error;
    quintet::close_child_input(child);
    const RunOutput run = finish(child, 60);
    ASSERT_TRUE(run.finished) << run.out << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(game_lines(run.out).size(), 2u) << run.out;
    expect_no_engine_left(6);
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
        quintet::ChildProcess inspect;
        ASSERT_TRUE(quintet::start_child(inspect, {QUINTET_INSPECT_PATH}, {}, error)) << error;
        const auto deadline = quintet::ChildClock::now() + 60s;
        ASSERT_TRUE(quintet::write_to_child(inspect, "15\nmoves" + moves + "\nthreat\n", deadline));
        quintet::close_child_input(inspect);
        ASSERT_TRUE(quintet::read_child_to_end(inspect, deadline));
        EXPECT_NE(inspect.out_buffer.find("\nthreat 0 calls "), std::string::npos) << moves << inspect.out_buffer;
    }
    EXPECT_EQ(make("7").out, run.out);
    EXPECT_NE(make("8").out, run.out);

    // The file plays.
    std::ofstream(dir_ / "made.txt") << run.out;
    const RunOutput played = selfplay(
        with_engines({"--openings", (dir_ / "made.txt").string(), "--games", "2"}, stand_in(""), stand_in("--seed 1")),
        60);
    EXPECT_EQ(played.exit_code, 0) << played.out << played.err;
    EXPECT_EQ(game_lines(played.out).size(), 2u) << played.out;
}

}  // namespace
