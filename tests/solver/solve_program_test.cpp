// solve as a program: its usage, the options and positions it refuses (status 2 and 1, one
// line on standard error), the rule from --rule or the record, and its JSON, which reads back
// and whose proof the checker replays, from a move list, a drawing and an SGF record.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "proof_checker.h"
#include "proof_json.h"

namespace quintet::solver {
namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome run_solve(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> argv = {QUINTET_SOLVE_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child;
    std::string error;
    EXPECT_TRUE(start_child(child, argv, {}, error)) << error;
    const auto deadline = ChildClock::now() + std::chrono::seconds(60);
    if (!input.empty()) {
        EXPECT_TRUE(write_to_child(child, input, deadline));
    }
    close_child_input(child);
    EXPECT_TRUE(read_child_to_end(child, deadline)) << "solve did not end within 60 s";
    EXPECT_TRUE(wait_for_child(child, deadline));
    return Outcome{child.exit_status.exited ? child.exit_status.code : -1, child.out_buffer, child.err_text};
}

// Black's open three on 7,6 7,7 7,8, Black to move: an open four, a block, the five.
const char* const OpenThreeMoves = "7,7 0,0 7,8 0,14 7,6 14,14";
// Two open threes of Black's, White to move: White blocks one, Black makes the other an open
// four, White blocks an end and Black makes five.
const char* const TwoThreesMoves = "7,6 0,0 7,7 0,14 7,8 14,14 4,3 14,0 5,3 0,7 6,3";

TEST(SolveProgram, UsageOnStdoutAndBadOptionsOnStderr) {
    const Outcome help = run_solve({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: solve ", 0), 0u) << help.out;
    for (const char* option : {"--nodes", "--ms", "--max-plies", "--json", "--check", "--rule", "--size", "--at"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--no-such-option"},
                                                {"--nodes", "0"},
                                                {"--size", "31"},
                                                {"--rule", "caro"},
                                                {"--to-move", "X"}}) {
        SCOPED_TRACE(bad.front());
        const Outcome r = run_solve(bad);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("solve: "), std::string::npos) << r.err;
    }
}

TEST(SolveProgram, RefusesWhatItCannotSolve) {
    const struct {
        std::vector<std::string> args;
        std::string input, says;
    } cases[] = {
        {{},
         "(;GM[4]SZ[15]RU[caro];B[hh];W[aa])",
         "solve: the record's rule RU[caro] is none the solver knows: --rule says which\n"},
        {{"--rule", "renju"},
         "7,7 0,0 7,8 0,1 7,9 0,2 7,10 0,3 7,11",
         "solve: the game is over: there is a five on the board\n"},
        {{}, "7,7 7,7", "solve: stone 2 (7,7) is off the board or on a stone\n"},
        {{}, "7,7 0,0 7,8 0,1 7,9 0,2 7,10 0,3 7,11", "solve: the game is over: there is a five on the board\n"},
        {{"--at", "9"}, OpenThreeMoves, "solve: the record has 6 moves, not 9\n"},
        {{}, "7,7 x", "solve: move 2 \"x\" is not a point x,y\n"},
        {{}, "XX.\n...\n", "solve: row 1 of the drawing has 3 points, not 2 (a drawing is square)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Outcome r = run_solve(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
    }
}

// White to move is lost in four plies, and the proof of it holds.
void expect_checked_loss(const Outcome& r) {
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    SolveResult back;
    std::string error;
    ASSERT_TRUE(result_from_json(doc, back, error)) << error;
    EXPECT_EQ(back.verdict, Verdict::Loss);
    EXPECT_EQ(doc["to_move"], "W");
    EXPECT_EQ(doc["winner"], "B");
    EXPECT_EQ(doc["plies"], 4);
    std::vector<proof_check::CheckStone> stones;
    std::istringstream moves(TwoThreesMoves);
    std::string word;
    for (int i = 0; moves >> word; ++i)
        stones.push_back({std::stoi(word), std::stoi(word.substr(word.find(',') + 1)), i % 2 == 0 ? 1 : -1});
    const proof_check::CheckResult c = proof_check::check_result(15, stones, -1, doc);
    EXPECT_TRUE(c.ok) << c.error;
}

TEST(SolveProgram, WritesJsonWhoseProofHoldsFromEveryKindOfInput) {
    expect_checked_loss(run_solve({"--json"}, TwoThreesMoves));
    // The same stones drawn: White has one stone fewer, so White is to move.
    std::string drawing(15 * 16, '.');
    for (int y = 0; y < 15; ++y) drawing[static_cast<size_t>(y * 16 + 15)] = '\n';
    std::istringstream moves(TwoThreesMoves);
    std::string word, sgf = "\xEF\xBB\xBF(;GM[4]SZ[15]";
    for (int i = 0; moves >> word; ++i) {
        const int x = std::stoi(word), y = std::stoi(word.substr(word.find(',') + 1));
        drawing[static_cast<size_t>(y * 16 + x)] = i % 2 == 0 ? 'X' : 'O';
        sgf += std::string(i % 2 == 0 ? ";B[" : ";W[") + static_cast<char>('a' + x) + static_cast<char>('a' + y) + "]";
    }
    expect_checked_loss(run_solve({"--json"}, drawing));
    // An SGF record that starts with a UTF-8 byte-order mark is read as SGF.
    expect_checked_loss(run_solve({"--json"}, sgf + ")"));
}

// Black's open three, and White's four on the edge that completes only to six: under standard
// no threat, so Black wins in three; under freestyle Black must block it first. Setup stones,
// Black to move.
const std::string SixOnTheEdgeStones = "PL[B]AB[fh][gh][hh][io][aa]AW[jo][ko][lo][mo][oo])";
const std::string SixOnTheEdge = "(;GM[4]SZ[15]RU[standard]" + SixOnTheEdgeStones;
const std::string SixOnTheEdgeNoRule = "(;GM[4]SZ[15]" + SixOnTheEdgeStones;

TEST(SolveProgram, SolvesByTheRuleOfTheOptionElseOfTheRecord) {
    const struct {
        std::vector<std::string> args;
        std::string record, rule, verdict;
    } cases[] = {
        {{"--json"}, SixOnTheEdge, "standard", "win"},
        {{"--json", "--rule", "freestyle"}, SixOnTheEdge, "freestyle", "unknown"},
        {{"--json"}, SixOnTheEdgeNoRule, "freestyle", "unknown"},
        {{"--json", "--rule", "standard"}, SixOnTheEdgeNoRule, "standard", "win"},
        // The same six under standard is on the board and wins nothing: a position to solve.
        {{"--json", "--rule", "standard"}, "7,7 0,0 7,8 14,0 7,9 0,14 7,10 14,14 7,11 1,5 7,12", "standard", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record + " " + c.args.back());
        const Outcome r = run_solve(c.args, c.record);
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["rule"], c.rule);
        EXPECT_EQ(doc["verdict"], c.verdict);
    }
    // The win is the one the rule makes, and its proof holds by that rule.
    const Outcome win = run_solve({"--json", "--check"}, SixOnTheEdge);
    ASSERT_EQ(win.status, 0) << win.err;
    const nlohmann::json doc = nlohmann::json::parse(win.out);
    EXPECT_EQ(doc["plies"], 3);
    EXPECT_NE(doc.value("check", "").find("it holds"), std::string::npos) << doc.dump();
}

TEST(SolveProgram, SaysInWordsWhatItFoundAndWhetherTheCheckerAgrees) {
    const Outcome win = run_solve({"--check"}, OpenThreeMoves);
    ASSERT_EQ(win.status, 0) << win.err;
    EXPECT_EQ(win.out.rfind("Black (to move) wins by force in 3 plies; no threat sequence wins sooner\nline: B 7,", 0),
              0u)
        << win.out;
    EXPECT_NE(win.out.find("\nthe proof checker replayed the proof: it holds ("), std::string::npos) << win.out;
    const Outcome nothing = run_solve({}, "7,7");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.out.rfind("unknown: neither side forces a win by fours and threes", 0), 0u) << nothing.out;
}

}  // namespace
}  // namespace quintet::solver
