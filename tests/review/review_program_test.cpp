// The review as a program: its usage, the records it refuses (status 1, a reason naming the
// game and the move, and no file written, not even in part), a run that writes its files with
// the same verdicts whatever the number of workers, and the rule from --rule or the record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "sgf.h"

namespace quintet {
namespace {

namespace fs = std::filesystem;

// status stays -1 when the program did not exit by itself, for instance when a signal ended it, so
// that cannot pass for one of the exit codes tested here.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the program once and feeds input to its standard input. The checks inside are EXPECTs
// because the function returns a value, and an ASSERT needs one that returns void.
Outcome review(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> argv = {QUINTET_REVIEW_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child;
    std::string error;
    EXPECT_TRUE(start_child(child, argv, {}, error)) << error;
    // One deadline covers writing, reading and waiting together, so a program that hangs holds the
    // test for about 120 seconds, not three times that.
    const auto deadline = ChildClock::now() + std::chrono::seconds(120);
    if (!input.empty()) {
        EXPECT_TRUE(write_to_child(child, input, deadline));
    }
    // This has to come before the reading: a program that takes its record from standard input
    // waits for the end of it, and both sides would wait until the deadline.
    close_child_input(child);
    EXPECT_TRUE(read_child_to_end(child, deadline));
    EXPECT_TRUE(wait_for_child(child, deadline));
    Outcome r;
    r.status = child.exit_status.exited ? child.exit_status.code : -1;
    r.out = child.out_buffer;
    r.err = child.err_text;
    return r;
}

class ReviewProgram : public testing::Test {
protected:
    // The folder's name is fixed for the process, so anything left by an earlier run with the same
    // process id is removed first; files() would list it otherwise.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("review-program-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps the bytes as given, which the case with a binary record needs. The
    // temporary stream closes at the end of its statement, so the file is complete on return, and
    // an existing file of that name is replaced.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }
    // Gives the bare names of files and folders at every depth, sorted because the iterator's
    // order is unspecified.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

TEST_F(ReviewProgram, UsageOnStdoutAndBadOptionsOnStderr) {
    const Outcome help = review({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: review ", 0), 0u) << help.out;
    for (const char* option :
         {"--jobs", "--turn-ms", "--proof-nodes", "--proof-ms", "--json", "--out", "--svg", "--size", "--rule"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // A bad command line gives status 2, apart from the 1 of a refused record. The values cover an
    // unknown option, numbers out of range, text in place of a number and an unknown rule.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--no-such-option"},
                                                {"--jobs", "0"},
                                                {"--size", "31"},
                                                {"--turn-ms", "x"},
                                                {"--rule", "caro"}}) {
        SCOPED_TRACE(bad.front());
        const Outcome r = review(bad);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

TEST_F(ReviewProgram, RefusesABadRecordAndWritesNothing) {
    // Letters count from a = 0, so ii is 8,8 and zz is 25,25. In the first case game 1 is playable
    // and only game 2 reuses a point, yet nothing may be written for either. The binary text
    // states its length, 10, because it holds zero bytes, where a plain C string would end.
    const struct {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"occupied", "(;SZ[15];B[hh];W[ii])(;SZ[15];B[hh];W[ii];B[ii])",
         "review: game 2: move 3 (8,8) is off the board or on a stone\n"},
        {"illegal", "(;SZ[15];B[hh];W[zz])", "review: game 1: move 2 (25,25) is off the board or on a stone\n"},
        {"after the end", "(;SZ[15];B[aa];W[oa];B[ab];W[ob];B[ac];W[oc];B[ad];W[od];B[ae];W[hh])",
         "review: game 1: move 10 (7,7, hh) comes after the game ended with a five at move 9\n"},
        {"size", "(;SZ[31];B[aa])", "review: game 1: board size SZ[31] is not 6 to 30\n"},
        {"rule", "(;SZ[15]RU[caro];B[aa])",
         "review: game 1: the record's rule RU[caro] is none the review knows (freestyle, standard, renju): --rule "
         "says "
         "which\n"},
        {"empty", "", "review: the input is empty: no game to review\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "review: not a text file: byte 0x1a at offset 6\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path record = write("record.sgf", c.text);
        // Both outputs are asked for, so the file list below would show a started out.sgf or an
        // empty graphs folder.
        const Outcome r =
            review({record.string(), "--out", (dir_ / "out.sgf").string(), "--svg", (dir_ / "graphs").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.why);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files(), std::vector<std::string>{"record.sgf"});
    }
}

TEST_F(ReviewProgram, WritesItsFilesAndGivesTheSameVerdictsWithOneWorkerOrMany) {
    // Two games: an open three left unanswered, and a four left unanswered.
    const std::string games =
        "(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[mm];B[hk];W[hg];B[hl])\n"
        "(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[hk];B[hg];W[mm];B[hf])\n";
    const fs::path record = write("games.sgf", games);
    std::vector<nlohmann::json> marks;
    // The second run writes over the files of the first, so the list of names has to be the same
    // after both.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const Outcome r = review({record.string(), "--json", "--jobs", jobs, "--turn-ms", "30", "--out",
                                  (dir_ / "reviewed.sgf").string(), "--svg", (dir_ / "graphs").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        ASSERT_EQ(doc["games"].size(), 2u);
        // The marks of all moves go into one list, game after game: indices 0 to 3 are the first
        // game, 4 to 7 the second.
        nlohmann::json m = nlohmann::json::array();
        for (const nlohmann::json& g : doc["games"])
            for (const nlohmann::json& move : g["moves"]) m.push_back(move["marks"]);
        marks.push_back(m);
        EXPECT_EQ(files(), (std::vector<std::string>{"games.sgf", "graphs", "review-001.svg", "review-002.svg",
                                                     "reviewed.sgf"}));
        std::ifstream in(dir_ / "reviewed.sgf");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<sgf::GameRecord> read;
        std::string error;
        sgf::ReadOptions options;
        options.setup_stones = true;
        ASSERT_TRUE(sgf::read_games(text, read, error, options)) << error;
        EXPECT_EQ(read.size(), 2u);
    }
    // Only the marks are compared, not the engine's scores, which a limit of 30 ms can change from
    // run to run.
    EXPECT_EQ(marks[0], marks[1]);
    // White's mm against the open three, move 1 of game 1, is index 0; White's mm against the
    // four, move 3 of game 2, is index 4 + 2 = 6. White's hg in game 1 has no mark, since the win
    // was proven before it.
    EXPECT_EQ(marks[0].dump(), R"([["lets_in","win_proven"],[],[],[],[],[],["lets_in","win_proven"],[]])");

    // A plain list of coordinates on standard input, with no file named. Black has the odd moves
    // 7,7 7,8 7,9 7,10 and 7,6, a five at move 9. The list carries no names and no result, hence
    // the question marks.
    const Outcome text = review({"--turn-ms", "30"}, "7,7 8,8 7,8 8,7 7,9 9,9 7,10 6,10 7,6");
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("game 1: Black ?, White ?; 15x15; no result, Black made five at move 9; 9 moves\n", 0), 0u)
        << text.out;
}

// Black's last move makes two open threes at once: under renju the move that lost, marked so
// in the JSON and in the annotated record, which keeps the rule; under freestyle a move.
TEST_F(ReviewProgram, JudgesEachGameByTheRuleOfTheOptionOrTheRecord) {
    // fh and gh lie in row 7, hf and hg in column 7. The ninth move, hh, completes 5,7 6,7 7,7 and
    // 7,5 7,6 7,7 at once, and both threes have empty points at their ends.
    const std::string moves = ";B[fh];W[fi];B[gh];W[if];B[hf];W[gg];B[hg];W[oo];B[hh])";
    // In the third case the option and the record disagree, and the option decides.
    const struct {
        std::string record;
        std::vector<std::string> args;
        const char* rule;
        bool forbidden;
    } cases[] = {
        {"(;GM[4]SZ[15]RU[renju]" + moves, {}, "renju", true},
        {"(;GM[4]SZ[15]" + moves, {"--rule", "renju"}, "renju", true},
        {"(;GM[4]SZ[15]RU[renju]" + moves, {"--rule", "freestyle"}, "freestyle", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record + (c.args.empty() ? "" : " " + c.args.back()));
        const fs::path out = dir_ / "out.sgf";
        // The dash stands for standard input, where the record goes; the case's own options may
        // follow it.
        std::vector<std::string> args = {"--json", "--jobs", "2", "--turn-ms", "20", "--out", out.string(), "-"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = review(args, c.record);
        ASSERT_EQ(r.status, 0) << r.err;
        // Copied, not bound to a reference, because the parsed document is gone at the end of the
        // statement.
        const nlohmann::json game = nlohmann::json::parse(r.out)["games"][0];
        EXPECT_EQ(game["rule"], c.rule);
        // Without setup stones index 8 is move 9, Black's last.
        const nlohmann::json& last = game["moves"][8];
        const bool marked = std::find(last["marks"].begin(), last["marks"].end(), "forbidden") != last["marks"].end();
        EXPECT_EQ(marked, c.forbidden) << last.dump();
        // An ending is named only where the rule forbids the move; under freestyle the game has no
        // five and no forbidden point, and the field is null.
        EXPECT_EQ(game["ending"], c.forbidden ? nlohmann::json("forbidden point: double three") : nlohmann::json());
        std::ifstream in(out, std::ios::binary);
        const std::string sgf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<sgf::GameRecord> read;
        std::string error;
        ASSERT_TRUE(sgf::read_games(sgf, read, error)) << error;
        // The written record has to name the rule the review used, also where the input named none
        // or another.
        EXPECT_EQ(read[0].rule, c.rule);
        const sgf::RecordMove& lost = read[0].moves.back();
        const bool bad_move =
            std::any_of(lost.markup.begin(), lost.markup.end(), [](const sgf::Markup& m) { return m.name == "BM"; });
        EXPECT_EQ(bad_move, c.forbidden);
        // Compared as two booleans, so under freestyle the words must be absent.
        EXPECT_EQ(lost.comment.find("forbidden point: double three") != std::string::npos, c.forbidden) << lost.comment;
    }
}

}  // namespace
}  // namespace quintet
