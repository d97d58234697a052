// Solve on the board: POST /api/solve runs the solve program on a position tied to no game,
// and GET /api/solve/{id} gives its result, whose proof the proof checker replays; what a
// request may hold is checked and bounded, solves at once are capped, and stop_solves ends a
// solve's program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <tuple>

#include "board_fixture.h"
#include "proof_checker.h"
#include "solve_request.h"

namespace quintet::board {
namespace {

using namespace std::chrono_literals;
using namespace quintet::board::test;

// Two open threes of Black's, White to move: lost in four plies.
const json TwoThrees =
    json::array({{7, 6}, {0, 0}, {7, 7}, {0, 14}, {7, 8}, {14, 14}, {4, 3}, {14, 0}, {5, 3}, {0, 7}, {6, 3}});
// White to move: under renju White's stone on 6,6 makes a four whose only five-point, 7,7, is
// Black's double three, which Black may not take; under freestyle White is lost.
const json ForbiddenBlock = json::array({{5, 7}, {8, 8}, {6, 7}, {9, 9}, {7, 5}, {10, 10}, {7, 6}, {0, 14}, {11, 11}});

// The board's solve settings for one test, as they were afterwards.
struct Solving : Board {
    SolveSettings saved = solve_settings();
    explicit Solving(const std::string& tool) : Board({"fake-engine"}) { solve_settings().path = tool; }
    ~Solving() {
        stop_solves();
        solve_settings() = saved;
    }
    HttpReply solve(const json& body) { return call("POST", "/api/solve", body.dump()); }
    json poll(const std::string& id) { return json::parse(call("GET", "/api/solve/" + id).body); }
    // The state once it is no longer running (or the last one seen, after a minute).
    json finished(const std::string& id) {
        json last;
        wait_for([&] { return (last = poll(id))["state"] != "running"; }, 60000ms);
        return last;
    }
};

TEST(BoardSolve, SolvesAPositionWhoseProofHolds) {
    Solving board(QUINTET_SOLVE_PATH);
    const HttpReply started = board.solve({{"size", 15}, {"moves", TwoThrees}, {"budget", {{"nodes", 100000}}}});
    ASSERT_EQ(started.status, 202) << started.body;
    const json begun = json::parse(started.body);
    EXPECT_EQ(begun["state"], "running");
    const json done = board.finished(begun["id"]);
    ASSERT_EQ(done["state"], "done") << done.dump();
    const json& result = done["result"];
    EXPECT_EQ(result["verdict"], "loss");
    EXPECT_EQ(result["winner"], "B");
    EXPECT_EQ(result["plies"], 4);
    EXPECT_EQ(result["budget"]["nodes"], 100000);
    std::vector<proof_check::CheckStone> stones;
    for (size_t i = 0; i < TwoThrees.size(); ++i)
        stones.push_back({TwoThrees[i][0].get<int>(), TwoThrees[i][1].get<int>(), i % 2 == 0 ? 1 : -1});
    const proof_check::CheckResult check = proof_check::check_result(15, stones, -1, result);
    EXPECT_TRUE(check.ok) << check.error;
    // The result is kept for the page to read again.
    EXPECT_EQ(board.poll(begun["id"])["state"], "done");
}

// The request's rule goes to the solve program: the same stones are another verdict under it.
TEST(BoardSolve, SolvesByTheRuleOfTheRequest) {
    Solving board(QUINTET_SOLVE_PATH);
    for (const auto& [rule, verdict, winner] :
         {std::tuple{"renju", "win", "W"}, std::tuple{"freestyle", "loss", "B"}}) {
        SCOPED_TRACE(rule);
        const HttpReply started = board.solve({{"size", 15}, {"rule", rule}, {"moves", ForbiddenBlock}});
        ASSERT_EQ(started.status, 202) << started.body;
        const json done = board.finished(json::parse(started.body)["id"]);
        ASSERT_EQ(done["state"], "done") << done.dump();
        const json& result = done["result"];
        EXPECT_EQ(result["rule"], rule);
        EXPECT_EQ(result["verdict"], verdict);
        EXPECT_EQ(result["winner"], winner);
        std::vector<proof_check::CheckStone> stones;
        for (size_t i = 0; i < ForbiddenBlock.size(); ++i)
            stones.push_back({ForbiddenBlock[i][0].get<int>(), ForbiddenBlock[i][1].get<int>(), i % 2 == 0 ? 1 : -1});
        const proof_check::CheckResult check = proof_check::check_result(15, stones, -1, result);
        EXPECT_TRUE(check.ok) << check.error;
    }
}

TEST(BoardSolve, RefusesRequestsItCannotSolve) {
    Solving board(QUINTET_SOLVE_PATH);
    const struct {
        const char* name;
        std::string method, path, body, content_type;
        int status;
        const char* error;
    } cases[] = {
        {"no size", "POST", "/api/solve", R"({"moves": []})", "application/json", 400, "missing field \"size\""},
        {"size out of range", "POST", "/api/solve", R"({"size": 31, "moves": []})", "application/json", 400,
         "\"size\" must be 6 to 30"},
        {"no moves", "POST", "/api/solve", R"({"size": 15})", "application/json", 400, "missing field \"moves\""},
        {"moves not a list", "POST", "/api/solve", R"({"size": 15, "moves": "7,7"})", "application/json", 400,
         "must be a list"},
        {"a move not a point", "POST", "/api/solve", R"({"size": 15, "moves": [[7, 7], [8]]})", "application/json", 400,
         "move 2 must be [x, y]"},
        {"off the board", "POST", "/api/solve", R"({"size": 9, "moves": [[9, 0]]})", "application/json", 400,
         "move 1 is off the board"},
        {"on a stone", "POST", "/api/solve", R"({"size": 15, "moves": [[7, 7], [7, 7]]})", "application/json", 400,
         "move 2 is on a stone"},
        {"an unknown rule", "POST", "/api/solve", R"({"size": 15, "moves": [], "rule": "caro"})", "application/json",
         400, "\"rule\" must be"},
        {"too big a budget", "POST", "/api/solve", R"({"size": 15, "moves": [], "budget": {"ms": 3600000}})",
         "application/json", 400, "budget: field \"ms\" must be 1 to 20000"},
        {"no budget at all", "POST", "/api/solve", R"({"size": 15, "moves": [], "budget": {"nodes": 0}})",
         "application/json", 400, "budget: field \"nodes\" must be 1 to"},
        {"a budget not an object", "POST", "/api/solve", R"({"size": 15, "moves": [], "budget": 5})",
         "application/json", 400, "\"budget\" must be an object"},
        {"not JSON", "POST", "/api/solve", "size=15", "application/x-www-form-urlencoded", 415, "must send JSON"},
        {"a GET to start", "GET", "/api/solve", "", "", 405, "use POST"},
        {"a POST to read", "POST", "/api/solve/0123", "{}", "application/json", 405, "use GET"},
        {"no such solve", "GET", "/api/solve/0123", "", "", 404, "there is no solve 0123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply r = board.call(c.method, c.path, c.body, "127.0.0.1:8035", "", c.content_type);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_NE(json::parse(r.body).value("error", "").find(c.error), std::string::npos) << r.body;
    }
    EXPECT_TRUE(child_pids().empty());  // none of them started the solver

    // What the solver itself refuses fails the solve, with its reason.
    const struct {
        json body;
        const char* error;
    } refused[] = {
        {{{"size", 15}, {"moves", {{0, 0}, {9, 9}, {0, 1}, {9, 10}, {0, 2}, {9, 11}, {0, 3}, {9, 12}, {0, 4}}}},
         "the game is over: there is a five on the board"},
        // White's six is a five under renju (and no win under standard).
        {{{"size", 15},
          {"rule", "renju"},
          {"moves",
           {{0, 14}, {0, 0}, {2, 14}, {1, 0}, {4, 14}, {2, 0}, {6, 14}, {3, 0}, {8, 14}, {5, 0}, {10, 14}, {4, 0}}}},
         "the game is over: there is a five on the board"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        const HttpReply started = board.solve(c.body);
        ASSERT_EQ(started.status, 202) << started.body;
        const json done = board.finished(json::parse(started.body)["id"]);
        EXPECT_EQ(done["state"], "failed");
        EXPECT_NE(done.value("error", "").find(c.error), std::string::npos) << done.dump();
    }
}

// A stand-in solve program that never answers.
std::string hanging_tool() {
    const std::string path = ::testing::TempDir() + "board_solve_hangs";
    std::ofstream(path) << "#!/bin/sh\nexec sleep 60\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(BoardSolve, CapsTheSolvesAtOnceAndEndsThem) {
    Solving board(hanging_tool());
    solve_settings().max_running = 1;
    const json body{{"size", 15}, {"moves", TwoThrees}};
    const HttpReply first = board.solve(body);
    ASSERT_EQ(first.status, 202) << first.body;
    const HttpReply second = board.solve(body);
    EXPECT_EQ(second.status, 503) << second.body;
    EXPECT_TRUE(wait_for([] { return child_pids().size() == 1; }))
        << "waited for the one solve's program to start; saw " << child_pids().size();
    stop_solves();
    EXPECT_TRUE(wait_for([] { return child_pids().empty(); }))
        << "waited for the solve's program to end; saw " << child_pids().size();
    EXPECT_EQ(board.solve(body).status, 202);  // room again
}

TEST(BoardSolve, ABoardWithoutTheSolverSaysSo) {
    Solving board("");
    const HttpReply r = board.solve({{"size", 15}, {"moves", TwoThrees}});
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body.find("this board has no solver"), std::string::npos);
}

}  // namespace
}  // namespace quintet::board
