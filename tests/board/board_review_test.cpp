// Reviews on the board: the review tool run as a child process on the game's record, one at
// a time per game and a few in all, what the page reads of it, and what refuses a review or
// ends one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "board_fixture.h"
#include "game_review.h"

namespace quintet::board {
namespace {

using namespace std::chrono_literals;
using namespace quintet::board::test;

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in review tool that never answers.
std::string hanging_tool() {
    const std::string path = temp_file("board_review_hangs");
    std::ofstream(path) << "#!/bin/sh\nexec sleep 60\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

struct Reviewing : Board {
    explicit Reviewing(const std::string& tool) : Board({"fake-engine"}) {
        registry.config.review_path = tool;
        registry.config.review_jobs = 2;
        registry.config.review_turn_ms = 100;
        // The solver's node budget decides, not the clock, so that the marks are the same on
        // any machine.
        registry.config.review_proof_ms = 600000;
    }
    json review_state(const std::string& id) { return state(id)["review"]; }
    bool review_ends(const std::string& id) {
        return wait_for([&] { return review_state(id)["state"] != "running"; }, 60000ms);
    }
};

std::string example_game(Reviewing& board) {
    json body = new_game(person(), person());
    body["sgf"] = file_text(QUINTET_REVIEW_EXAMPLE);
    return board.create(body);
}

// A finished game from its record: the review runs, one at a time, and the page reads the
// score graph and the marked moves (in this game White lets Black's win in at move 6, Black
// misses it at move 7, and White lets it in again at move 8).
TEST(BoardReview, ReviewsTheGameOnShow) {
    Reviewing board(QUINTET_REVIEW_PATH);
    EXPECT_EQ(json::parse(board.call("GET", "/api/engines").body)["review"], true);
    const std::string id = example_game(board);
    const HttpReply started = board.act(id, "review");
    ASSERT_EQ(started.status, 202) << started.body;
    EXPECT_EQ(json::parse(started.body)["review"]["state"], "running");
    EXPECT_EQ(json::parse(started.body)["review"]["moves"], 25);
    const HttpReply again = board.act(id, "review");
    EXPECT_EQ(again.status, 409);
    EXPECT_NE(again.body.find("running"), std::string::npos);
    EXPECT_EQ(board.call("GET", "/api/games/" + id + "/review").status, 404);

    ASSERT_TRUE(board.review_ends(id));
    ASSERT_EQ(board.review_state(id)["state"], "done") << board.review_state(id);
    const json review = json::parse(board.call("GET", "/api/games/" + id + "/review").body);
    EXPECT_EQ(review["serial"], 1);
    ASSERT_EQ(review["per_move"].size(), 25u);
    ASSERT_EQ(review["positions"].size(), 26u);
    const json& let_in = review["per_move"][5];
    EXPECT_EQ(let_in["marks"], json::array({"lets_in", "win_proven"}));
    EXPECT_EQ(let_in["mistake"], true);
    ASSERT_FALSE(let_in["line"].empty());
    EXPECT_EQ(let_in["line"][0][2], "B");  // Black's win, from Black's move on
    EXPECT_EQ(let_in["says"].size(), 2u);
    EXPECT_EQ(review["per_move"][6]["marks"], json::array({"misses"}));
    EXPECT_EQ(review["per_move"][7]["marks"], json::array({"lets_in", "win_proven"}));
    EXPECT_EQ(review["positions"][6]["winner"], "B");  // after move 6, proven
    EXPECT_EQ(review["positions"].back()["winner"], "B");

    // The same moves again are not reviewed again. Another last move, which leaves the game
    // as long as the review, drops it; the next review has a serial of its own.
    EXPECT_EQ(board.act(id, "review").status, 200);
    EXPECT_EQ(board.review_state(id)["serial"], 1);
    ASSERT_EQ(board.act(id, "move", {{"x", 0}, {"y", 0}, {"at", 24}}).status, 200);
    EXPECT_EQ(board.state(id)["moves"].size(), 25u);
    EXPECT_EQ(board.review_state(id)["state"], "none");
    ASSERT_EQ(board.act(id, "review").status, 202);
    EXPECT_EQ(board.review_state(id)["serial"], 2);
    ASSERT_TRUE(board.review_ends(id));
}

TEST(BoardReview, RefusedReviewsChangeNothing) {
    Reviewing board(QUINTET_REVIEW_PATH);
    const std::string empty = board.create(new_game(person(), person()));
    const std::string game = example_game(board);
    struct Case {
        const char* name;
        std::string id, body;
        int status;
        const char* error;
    } cases[] = {
        {"no move yet", empty, json{{"version", board.version(empty)}}.dump(), 409, "no move"},
        {"an older view", game, json{{"version", board.version(game) - 1}}.dump(), 409, "has changed"},
        {"no version", game, "{}", 400, "version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = board.call("POST", "/api/games/" + c.id + "/review", c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_NE(reply.body.find(c.error), std::string::npos) << reply.body;
        EXPECT_EQ(board.review_state(c.id)["state"], "none");
    }
    Reviewing without("");
    const std::string id = example_game(without);
    EXPECT_EQ(json::parse(without.call("GET", "/api/engines").body)["review"], false);
    EXPECT_EQ(without.act(id, "review").status, 404);
}

// A tool that fails, or cannot start, ends the review with the reason; one that hangs is
// ended with its game, and a second review waits its turn.
TEST(BoardReview, FailingAndHangingTools) {
    for (const auto& [tool, reason] : {std::pair<std::string, std::string>{"/bin/false", "failed with status 1"},
                                       {"/nonexistent/review", "cannot be started"}}) {
        SCOPED_TRACE(tool);
        Reviewing board(tool);
        const std::string id = example_game(board);
        ASSERT_EQ(board.act(id, "review").status, 202);
        ASSERT_TRUE(board.review_ends(id));
        EXPECT_EQ(board.review_state(id)["state"], "failed");
        EXPECT_NE(board.review_state(id)["error"].get<std::string>().find(reason), std::string::npos)
            << board.review_state(id);
    }
    Reviewing board(hanging_tool());
    board.registry.config.max_reviews = 1;
    const std::string first = example_game(board);
    const std::string second = example_game(board);
    ASSERT_EQ(board.act(first, "review").status, 202);
    const HttpReply busy = board.act(second, "review");
    EXPECT_EQ(busy.status, 503) << busy.body;
    EXPECT_TRUE(wait_for([] { return child_pids().size() == 1; }));
    EXPECT_EQ(board.call("POST", "/api/games/" + first + "/abandon", "{}").status, 200);
    EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));
    EXPECT_TRUE(wait_for([&] { return board.act(second, "review").status == 202; }));
}

// What the page reads of the tool's document, and documents that are not a review of one game.
TEST(BoardReview, PageReadingOfTheToolsDocument) {
    const json position{{"proven_winner", nullptr}, {"black_score", 12}, {"engine_winner", nullptr}};
    const json move{{"marks", {"misses"}},
                    {"says", {"misses a forced win: ..."}},
                    {"mistake", true},
                    {"engine_move", {{"x", 1}, {"y", 2}, {"sgf", "bc"}}},
                    {"engine_score", "win"},
                    {"played_score", -40},
                    {"line", {{{"x", 3}, {"y", 4}, {"sgf", "de"}, {"colour", "W"}}}},
                    {"refutation", {{"x", 5}, {"y", 6}, {"sgf", "fg"}}}};
    std::string why;
    const auto read = page_review(json{{"games", {{{"positions", {position, position}}, {"moves", {move}}}}}}, why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ((*read)["moves"], 1);
    EXPECT_EQ((*read)["positions"][1], (json{{"winner", nullptr}, {"black", 12}, {"engine_winner", nullptr}}));
    EXPECT_EQ((*read)["per_move"][0]["says"], json::array({"misses a forced win: ..."}));
    EXPECT_EQ((*read)["per_move"][0]["engine"], json::array({1, 2}));
    EXPECT_EQ((*read)["per_move"][0]["line"], json::array({json::array({3, 4, "W"})}));
    EXPECT_EQ((*read)["per_move"][0]["refutation"], json::array({5, 6}));
    EXPECT_EQ((*read)["per_move"][0]["alternative"], nullptr);
    const json refused[] = {
        json::object(), json{{"games", json::array()}},
        json{{"games", {{{"positions", {position}}, {"moves", {move}}}}}},  // a position short
    };
    for (const json& document : refused) {
        SCOPED_TRACE(document.dump());
        EXPECT_FALSE(page_review(document, why));
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
}  // namespace quintet::board
