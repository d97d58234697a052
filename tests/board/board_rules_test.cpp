// The board's referee under each rule, through handle_request with stand-in engines: six in
// a row for either side under freestyle, standard and renju, played by a person and by an
// engine; Black's forbidden points in the state, refused to a person and lost by an engine;
// the rule told to every engine started; and the rule in records, in and out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace quintet::board {
namespace {

using namespace quintet::board::test;

using Points = std::vector<std::pair<int, int>>;

// A record of the moves, Black first, under the rule (none when empty).
std::string record(const Points& moves, const std::string& rule) {
    std::string text = "(;GM[4]SZ[15]" + (rule.empty() ? "" : "RU[" + rule + "]");
    for (size_t i = 0; i < moves.size(); ++i)
        text += std::string(i % 2 == 0 ? ";B[" : ";W[") + static_cast<char>('a' + moves[i].first) +
                static_cast<char>('a' + moves[i].second) + "]";
    return text + ")";
}

std::string game_from(Board& board, const Points& moves, const std::string& rule, json black, json white) {
    json body = new_game(black, white);
    body["sgf"] = record(moves, rule);
    return board.create(body);
}

std::string error_of(const HttpReply& reply) { return json::parse(reply.body).value("error", ""); }

// Black's 0,0 0,1 0,2 0,4 0,5 with 0,3 open, Black to move: 0,3 makes six, and it is the
// first empty point, the one the stand-in engine plays.
const Points BlackSix = {{0, 0}, {5, 5}, {0, 1}, {5, 7}, {0, 2}, {7, 5}, {0, 4}, {7, 7}, {0, 5}, {9, 9}};
// The same for White, White to move.
const Points WhiteSix = {{5, 5}, {0, 0}, {5, 7}, {0, 1}, {7, 5}, {0, 2}, {7, 7}, {0, 4}, {9, 9}, {0, 5}, {9, 11}};

// Six in a row: a win under freestyle, no win under standard (the game goes on), White's win
// under renju and for Black a forbidden point, which a person may not play.
TEST(BoardRules, SixInARowUnderEachRule) {
    Board board({"fake-engine"});
    const struct {
        const char* rule;
        const Points* moves;
        int status;       // of the person's move at 0,3
        bool over;        // after it
        int winner;       // after it
        const char* why;  // the refusal or the result
    } cases[] = {
        {"freestyle", &BlackSix, 200, true, 0, "Black wins with five in a row"},
        {"standard", &BlackSix, 200, false, -1, ""},
        {"renju", &BlackSix, 409, false, -1, "forbidden point: overline"},
        {"freestyle", &WhiteSix, 200, true, 1, "White wins with five in a row"},
        {"standard", &WhiteSix, 200, false, -1, ""},
        {"renju", &WhiteSix, 200, true, 1, "White wins with five in a row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + (c.moves == &BlackSix ? ", Black's six" : ", White's six"));
        const std::string id = game_from(board, *c.moves, c.rule, person(), person());
        EXPECT_EQ(board.state(id)["rule"], c.rule);
        const json before = board.state(id);
        const HttpReply reply = board.act(id, "move", {{"x", 0}, {"y", 3}});
        ASSERT_EQ(reply.status, c.status) << reply.body;
        const json st = board.state(id);
        if (c.status != 200) {
            EXPECT_EQ(error_of(reply), c.why);
            EXPECT_EQ(st["moves"], before["moves"]);
            EXPECT_EQ(st["version"], before["version"]);
            continue;
        }
        EXPECT_EQ(st["over"], c.over);
        EXPECT_EQ(st["winner"], c.winner);
        EXPECT_EQ(st["result"], c.why);
        EXPECT_EQ(st["five"].size(), c.over ? 6u : 0u);
        // Under standard the game goes on: the other side may play.
        if (!c.over) {
            EXPECT_EQ(board.act(id, "move", {{"x", 14}, {"y", 14}}).status, 200);
        }
    }
}

// The stand-in engine as Black plays the first empty point, 0,3, the six: it wins under
// freestyle, the game goes on under standard, and under renju it loses, the kind said.
TEST(BoardRules, AnEnginesForbiddenMoveLosesTheGame) {
    Board board({"fake-engine"});
    const struct {
        const char* rule;
        bool over;
        int winner;
        const char* reason;
        const char* result;
        const char* sgf_result;
    } cases[] = {
        {"freestyle", true, 0, "five", "Black wins with five in a row", "RE[B+]"},
        {"standard", false, -1, "", "", ""},
        {"renju", true, 1, "forbidden", "White wins: Black played a forbidden point (overline)", "RE[W+F]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string id = game_from(board, BlackSix, c.rule, engine(0, 1000), person());
        ASSERT_TRUE(wait_for([&] { return board.state(id)["moves"].size() == BlackSix.size() + 1; }));
        const json st = board.state(id);
        EXPECT_EQ(st["moves"].back()["x"], 0);
        EXPECT_EQ(st["moves"].back()["y"], 3);
        EXPECT_EQ(st["over"], c.over);
        EXPECT_EQ(st["winner"], c.winner);
        EXPECT_EQ(st["reason"], c.reason);
        EXPECT_EQ(st["result"], c.result);
        const std::string sgf = board.call("GET", "/api/games/" + id + "/sgf").body;
        EXPECT_NE(sgf.find(std::string("RU[") + c.rule + "]"), std::string::npos) << sgf;
        if (*c.sgf_result) {
            EXPECT_NE(sgf.find(c.sgf_result), std::string::npos) << sgf;
        }
        // Read back, the record ends the same way; under renju no line may go on after it.
        json body = new_game(person(), person());
        body["sgf"] = sgf;
        const json again = board.state(board.create(body));
        EXPECT_EQ(again["rule"], c.rule);
        EXPECT_EQ(again["over"], c.over);
        EXPECT_EQ(again["result"], c.result);
    }
    Points after = BlackSix;
    after.insert(after.end(), {{0, 3}, {14, 14}});
    json body = new_game(person(), person());
    body["sgf"] = record(after, "renju");
    const HttpReply refused = board.call("POST", "/api/games", body.dump());
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_of(refused), "the SGF record goes on after a forbidden point at move 11");
}

// Black's 7,5 7,6 and 5,7 6,7 would both be open threes at 7,7.
const Points DoubleThree = {{7, 5}, {0, 0}, {7, 6}, {0, 14}, {5, 7}, {14, 0}, {6, 7}, {14, 14}};

// The state lists the points Black may not play while Black is to move, the position of any
// node lists its own, and a person's click on one is refused with the kind.
TEST(BoardRules, ForbiddenPointsInTheStateAndRefused) {
    Board board({"fake-engine"});
    const std::string id = game_from(board, DoubleThree, "renju", person(), person());
    json st = board.state(id);
    EXPECT_EQ(st["forbidden"], json::parse(R"([[7, 7, "double three"]])"));
    const HttpReply refused = board.act(id, "move", {{"x", 7}, {"y", 7}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(error_of(refused), "forbidden point: double three");

    // White to move: none; the position of an earlier node has its own.
    ASSERT_EQ(board.act(id, "move", {{"x", 3}, {"y", 3}}).status, 200);
    st = board.state(id);
    EXPECT_EQ(st["forbidden"], json::array());
    const json at8 = json::parse(board.call("GET", "/api/games/" + id + "/position?at=8").body);
    EXPECT_EQ(at8["forbidden"], json::parse(R"([[7, 7, "double three"]])"));
    EXPECT_EQ(at8["to_move"], 0);
    EXPECT_EQ(at8["over"], false);
    const json head = json::parse(board.call("GET", "/api/games/" + id + "/position").body);
    EXPECT_EQ(head["at"], 9);
    EXPECT_EQ(head["forbidden"], json::array());
    for (const char* bad : {"?at=10", "?at=-1", "?at=x", "?at="}) {
        const HttpReply r = board.call("GET", "/api/games/" + id + "/position" + bad);
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_EQ(error_of(r), "\"at\" must be a node of the game, 0 to 9") << bad;
    }

    // The same stones under freestyle and standard forbid nothing.
    for (const char* rule : {"freestyle", "standard"}) {
        const std::string other = game_from(board, DoubleThree, rule, person(), person());
        EXPECT_EQ(board.state(other)["forbidden"], json::array()) << rule;
        EXPECT_EQ(board.act(other, "move", {{"x", 7}, {"y", 7}}).status, 200) << rule;
    }
}

// The rule of a new game is the form's, or the record's RU when it names one; anything else
// is refused.
TEST(BoardRules, TheRuleOfANewGame) {
    Board board({"fake-engine"});
    const auto created = [&](json body) { return board.call("POST", "/api/games", body.dump()); };
    json body = new_game(person(), person());
    EXPECT_EQ(json::parse(created(body).body)["rule"], "freestyle");
    body["rule"] = "renju";
    EXPECT_EQ(json::parse(created(body).body)["rule"], "renju");
    for (const json& bad : {json("Renju"), json(4), json("caro")}) {
        body["rule"] = bad;
        const HttpReply r = created(body);
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_EQ(error_of(r), "field \"rule\" must be \"freestyle\", \"standard\" or \"renju\"");
    }
    const struct {
        const char* ru;
        const char* rule;  // "" when refused
    } records[] = {{"", "standard"}, {"renju", "renju"}, {"Standard", "standard"},
                   {"4", "renju"},   {"0", "freestyle"}, {"caro", ""}};
    for (const auto& r : records) {
        SCOPED_TRACE(r.ru);
        body["rule"] = "standard";
        body["sgf"] = record({{7, 7}}, r.ru);
        const HttpReply reply = created(body);
        if (*r.rule == '\0') {
            EXPECT_EQ(reply.status, 400);
            EXPECT_EQ(error_of(reply),
                      "the SGF record's rule RU[caro] is none the board plays: freestyle, standard or renju");
            continue;
        }
        ASSERT_EQ(reply.status, 201) << reply.body;
        EXPECT_EQ(json::parse(reply.body)["rule"], r.rule);
    }
}

// Every engine the board starts is told the rule after START, also the one started again
// after Move now takes its turn.
TEST(BoardRules, EnginesAreToldTheRule) {
    const std::string log_path = ::testing::TempDir() + "board_rules_engine.log";
    std::remove(log_path.c_str());
    ::setenv("QUINTET_FAKE_ENGINE_LOG", log_path.c_str(), 1);
    {
        Board board({"fake-engine-thinker"});
        json body = new_game(person(), engine(0, 30000));
        body["rule"] = "renju";
        const std::string id = board.create(body);
        ASSERT_EQ(board.act(id, "move", {{"x", 7}, {"y", 7}}).status, 200);
        // The engine thinking, and its search line of this search come.
        const auto best_shown = [&] {
            const json st = board.state(id);
            return !st["thinking"].is_null() && !st["info"][1]["previous"].get<bool>() &&
                   !st["info"][1]["lines"].empty();
        };
        ASSERT_TRUE(wait_for(best_shown));
        ASSERT_EQ(board.act(id, "move-now", {{"engine", 0}}).status, 200);
        ASSERT_EQ(board.act(id, "move", {{"x", 8}, {"y", 8}}).status, 200);
        ASSERT_TRUE(wait_for(best_shown));
    }
    ::unsetenv("QUINTET_FAKE_ENGINE_LOG");
    std::ifstream in(log_path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(
        text.str(),
        "START 15\nINFO show_detail 1\nINFO rule 4\nINFO timeout_turn 30000\nTURN 7,7\n"
        "START 15\nINFO show_detail 1\nINFO rule 4\nINFO timeout_turn 30000\nRESTART\nBOARD\n7,7,2\n0,0,1\n8,8,2\n"
        "DONE\n");
}

}  // namespace
}  // namespace quintet::board
