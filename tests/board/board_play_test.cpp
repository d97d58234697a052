// The board's play beyond moves on one line, through handle_request with stand-in engines:
// variations (a move made while stepped back keeps the old line), redo, Move now and Undo
// while an engine thinks (the engine starts again on the game), resigning, the game clock
// (a person's and an engine's time running out, and what engines are told of it), random
// openings in the board's symmetries, and records that bring variations and player names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "openings.h"

namespace quintet::board {
namespace {

using namespace quintet::board::test;

using Points = std::vector<std::pair<int, int>>;

Points line_of(const json& state) {
    Points points;
    for (const json& m : state["moves"]) points.emplace_back(m["x"].get<int>(), m["y"].get<int>());
    return points;
}

json play(Board& board, const std::string& id, int x, int y, json extra = json::object()) {
    extra["x"] = x;
    extra["y"] = y;
    const HttpReply reply = board.act(id, "move", extra);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A move played from an earlier position starts a variation and keeps the old line; a move
// the tree has already is that node again; redo goes back down a line; the record holds
// every line and gives the same tree back.
TEST(BoardPlay, VariationsKeepTheOldLine) {
    Board board({"fake-engine"});
    const std::string id = board.create(new_game(person(), person()));
    for (const auto& [x, y] : Points{{7, 7}, {8, 8}, {7, 8}, {8, 7}}) play(board, id, x, y);
    json st = play(board, id, 3, 3, {{"at", 2}});  // node 2: after the first two moves
    EXPECT_EQ(line_of(st), (Points{{7, 7}, {8, 8}, {3, 3}}));
    ASSERT_EQ(st["variations"].size(), 2u);
    EXPECT_EQ(st["variations"][0]["id"], 3);
    EXPECT_EQ(st["variations"][0]["parent"], 2);
    EXPECT_EQ(st["variations"][1]["parent"], 3);
    EXPECT_EQ(st["moves"][2]["id"], 5);

    // The old line's move at 7,8 again is its node again, with what followed it kept.
    st = play(board, id, 7, 8, {{"at", 2}});
    EXPECT_EQ(line_of(st), (Points{{7, 7}, {8, 8}, {7, 8}}));
    EXPECT_EQ(st["moves"][2]["id"], 3);
    EXPECT_EQ(st["variations"].size(), 2u);  // 8,7 after it, and 3,3
    EXPECT_EQ(board.act(id, "redo", {{"to", 4}}).status, 200);
    EXPECT_EQ(line_of(board.state(id)), (Points{{7, 7}, {8, 8}, {7, 8}, {8, 7}}));

    const struct {
        const char* name;
        json body;
        int status;
        const char* error;
    } refused[] = {
        {"redo to the head", {{"to", 4}}, 409, "no move to put back"},
        {"redo to a move off the line below the head", {{"to", 5}}, 409, "no move to put back"},
        {"redo to an earlier move", {{"to", 1}}, 409, "no move to put back"},
        {"redo to no node", {{"to", 6}}, 400, "\"to\" must be 0 to 5"},
        {"redo without a node", json::object(), 400, "missing field \"to\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = board.act(id, "redo", c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_NE(json::parse(reply.body)["error"].get<std::string>().find(c.error), std::string::npos) << reply.body;
    }
    const HttpReply taken = board.act(id, "move", {{"x", 8}, {"y", 8}, {"at", 5}});
    EXPECT_EQ(taken.status, 409);
    EXPECT_NE(taken.body.find("8,8 is taken"), std::string::npos) << taken.body;

    // Written, the current line is the main line and the other one a variation; read back, the
    // same tree, its moves read from the record.
    const std::string sgf = board.call("GET", "/api/games/" + id + "/sgf").body;
    EXPECT_NE(sgf.find(";B[hh]\n;W[ii]\n(;B[hi]\n;W[ih])\n(;B[dd]))"), std::string::npos) << sgf;
    json body = new_game(person(), person());
    body["sgf"] = sgf;
    const json loaded = board.state(board.create(body));
    EXPECT_EQ(line_of(loaded), line_of(board.state(id)));
    ASSERT_EQ(loaded["variations"].size(), 1u);
    EXPECT_EQ(loaded["variations"][0]["x"], 3);
    EXPECT_EQ(loaded["variations"][0]["by"], "record");
    EXPECT_EQ(loaded["variations"][0]["parent"], 2);
}

// A record of 600 first moves on 30x30, each with `replies` replies: 600 * (1 + replies) moves.
std::string bushy_record(int replies) {
    const auto letter = [](int v) { return static_cast<char>(v < 26 ? 'a' + v : 'A' + (v - 26)); };
    std::string text = "(;GM[4]SZ[30]";
    for (int i = 0; i < 600; ++i) {
        text += std::string("(;B[") + letter(i % 30) + letter(i / 30) + "]";
        for (int r = 0; r < replies; ++r) text += std::string("(;W[") + letter(r) + letter(29) + "])";
        text += ")";
    }
    return text + ")";
}

// A tree takes so many moves and no more new lines; its own moves it can still go to.
TEST(BoardPlay, ATreeHoldsSoManyMoves) {
    Board board({"fake-engine"});
    json body = new_game(person(), person(), 30);
    body["sgf"] = bushy_record(5);  // 3600 moves
    const HttpReply over = board.call("POST", "/api/games", body.dump());
    EXPECT_EQ(over.status, 400);
    EXPECT_NE(over.body.find("holds 3600 moves with its variations, over the 3000"), std::string::npos) << over.body;
    body["sgf"] = bushy_record(4);  // 3000 moves
    const std::string id = board.create(body);
    const HttpReply refused = board.act(id, "move", {{"x", 20}, {"y", 20}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(refused.body.find("holds 3000 moves with its variations"), std::string::npos) << refused.body;
    EXPECT_EQ(board.act(id, "move-now", {{"engine", 0}, {"at", 0}}).status, 409);
    EXPECT_EQ(board.act(id, "move", {{"x", 1}, {"y", 29}, {"at", 1}}).status, 200);  // a reply the tree has
}

// Move now while the engine thinks plays its best move so far and ends the engine, which is
// started again on the game when it is next to move; Undo takes its turn back the same way.
// A view older than the engine's search lines is still the view of the game as it plays.
TEST(BoardPlay, MoveNowAndUndoWhileTheEngineThinks) {
    const std::string log_path = temp_file("board_thinker.log");
    std::remove(log_path.c_str());
    ::setenv("QUINTET_FAKE_ENGINE_LOG", log_path.c_str(), 1);
    {
        Board board({"fake-engine-thinker"});
        const std::string id = board.create(new_game(person(), engine(0, 30000)));
        const uint64_t before_lines = play(board, id, 7, 7)["version"].get<uint64_t>();
        const auto best_shown = [&] {
            const json st = board.state(id);
            return !st["thinking"].is_null() && !st["info"][1]["previous"].get<bool>() &&
                   !st["info"][1]["lines"].empty();
        };
        ASSERT_TRUE(wait_for(best_shown));
        ASSERT_GT(board.version(id), before_lines);
        // Made from the view before the search line came: not stale.
        const HttpReply now =
            board.call("POST", "/api/games/" + id + "/move-now", json{{"engine", 0}, {"version", before_lines}}.dump());
        ASSERT_EQ(now.status, 200) << now.body;
        const json st = json::parse(now.body);
        EXPECT_EQ(line_of(st), (Points{{7, 7}, {0, 0}}));
        EXPECT_EQ(st["moves"][1]["by"], "engine");
        EXPECT_TRUE(st["thinking"].is_null());
        EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));  // ended: it cannot be interrupted

        // Undo while it thinks about the next move: the person's move is taken back.
        play(board, id, 8, 8);
        ASSERT_TRUE(wait_for(best_shown));
        const HttpReply undone = board.act(id, "undo");
        ASSERT_EQ(undone.status, 200) << undone.body;
        EXPECT_EQ(line_of(json::parse(undone.body)), (Points{{7, 7}, {0, 0}}));
        EXPECT_TRUE(json::parse(undone.body)["thinking"].is_null());
        EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));

        // A move elsewhere while it thinks starts a variation there and takes its turn too.
        play(board, id, 9, 9);
        ASSERT_TRUE(wait_for(best_shown));
        const json moved = play(board, id, 5, 5, {{"at", 0}});
        EXPECT_EQ(line_of(moved), (Points{{5, 5}}));
        ASSERT_TRUE(wait_for(best_shown));  // and thinks about that
        // A view from before the last change to the play is stale.
        const HttpReply stale =
            board.call("POST", "/api/games/" + id + "/move-now", json{{"engine", 0}, {"version", before_lines}}.dump());
        EXPECT_EQ(stale.status, 409);
        EXPECT_EQ(json::parse(stale.body)["stale"], true);
    }
    ::unsetenv("QUINTET_FAKE_ENGINE_LOG");
    // Every search taken over, the engine was started again on the game: the whole of it as a
    // BOARD block after each START. (The last one is ended thinking, as the board closes.)
    EXPECT_EQ(file_text(log_path),
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn 30000\nTURN 7,7\n"
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn "
              "30000\nRESTART\nBOARD\n7,7,2\n0,0,1\n8,8,2\nDONE\n"
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn "
              "30000\nRESTART\nBOARD\n7,7,2\n0,0,1\n9,9,2\nDONE\n"
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn 30000\nTURN 5,5\n");
}

TEST(BoardPlay, Resign) {
    Board board({"fake-engine-thinker"});
    const std::string id = board.create(new_game(person(), engine(0, 30000)));
    play(board, id, 7, 7);
    ASSERT_TRUE(wait_for([&] { return !board.state(id)["thinking"].is_null(); }));
    for (const json& side : {json(), json(2), json("0")}) {
        json body = json::object();
        if (!side.is_null()) body["side"] = side;
        EXPECT_EQ(board.act(id, "resign", body).status, 400) << body;
    }
    const HttpReply resigned = board.act(id, "resign", {{"side", 0}});
    ASSERT_EQ(resigned.status, 200) << resigned.body;
    const json st = json::parse(resigned.body);
    EXPECT_EQ(st["over"], true);
    EXPECT_EQ(st["winner"], 1);
    EXPECT_EQ(st["reason"], "resign");
    EXPECT_EQ(st["result"], "White wins: Black resigns");
    EXPECT_TRUE(st["thinking"].is_null());
    EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));
    EXPECT_NE(board.call("GET", "/api/games/" + id + "/sgf").body.find("RE[W+R]"), std::string::npos);
    EXPECT_EQ(board.act(id, "resign", {{"side", 1}}).status, 409);
    EXPECT_EQ(board.act(id, "move", {{"x", 1}, {"y", 1}}).status, 409);
}

// A person's clock runs out with no request to see it; an engine's too, with the wait cut
// at its clock; engines are told the game's clock and their time left every turn.
TEST(BoardPlay, TheClockRunsOut) {
    const std::string log_path = temp_file("board_clock.log");
    const std::string silent_log = temp_file("board_clock_silent.log");
    std::remove(log_path.c_str());
    std::remove(silent_log.c_str());
    ::setenv("QUINTET_FAKE_ENGINE_LOG", log_path.c_str(), 1);
    {
        Board board({"fake-engine", "fake-engine-silent"});
        for (const json& clock : {json(500), json(-1), json(36000001), json("60000"), json(1.5)}) {
            json body = new_game(person(), person());
            body["clock_ms"] = clock;
            const HttpReply reply = board.call("POST", "/api/games", body.dump());
            EXPECT_EQ(reply.status, 400) << clock;
            EXPECT_NE(json::parse(reply.body)["error"].get<std::string>().find(
                          "\"clock_ms\" must be 0 (no clock) or 1000 to 36000000"),
                      std::string::npos)
                << reply.body;
        }
        json body = new_game(person(), engine(0, 1000));
        body["clock_ms"] = 1000;
        const std::string id = board.create(body);
        json st = play(board, id, 7, 7);
        ASSERT_TRUE(wait_for([&] { return board.state(id)["moves"].size() == 2; }));
        st = board.state(id);
        EXPECT_EQ(st["clock"]["total_ms"], 1000);
        EXPECT_EQ(st["clock"]["running"], 0);
        ASSERT_TRUE(wait_for([&] { return board.state(id)["over"] == true; }));
        st = board.state(id);
        EXPECT_EQ(st["reason"], "time");
        EXPECT_EQ(st["winner"], 1);
        EXPECT_EQ(st["result"], "White wins: Black ran out of time");
        EXPECT_EQ(st["clock"]["left_ms"][0], 0);
        EXPECT_EQ(board.act(id, "move", {{"x", 1}, {"y", 1}}).status, 409);
        EXPECT_NE(board.call("GET", "/api/games/" + id + "/sgf").body.find("TM[1]RE[W+T]"), std::string::npos);

        // The silent engine never answers: its clock ends its wait, and the game.
        ::setenv("QUINTET_FAKE_ENGINE_LOG", silent_log.c_str(), 1);
        body = new_game(engine(1, 30000), person());
        body["clock_ms"] = 1000;
        const std::string silent = board.create(body);
        ASSERT_TRUE(wait_for([&] { return board.state(silent)["over"] == true; }));
        st = board.state(silent);
        EXPECT_EQ(st["reason"], "time");
        EXPECT_EQ(st["winner"], 1);
        EXPECT_NE(st["result"].get<std::string>().find("ran out of time"), std::string::npos) << st["result"];
    }
    ::unsetenv("QUINTET_FAKE_ENGINE_LOG");
    const std::string log = file_text(log_path);
    EXPECT_EQ(log.substr(0, log.find("TURN")),
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn 1000\nINFO timeout_match 1000\nINFO "
              "time_left 1000\n");
    EXPECT_EQ(file_text(silent_log),
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn 30000\nINFO timeout_match 1000\nINFO "
              "time_left 1000\n"
              "BEGIN\n");
}

// Every random opening is one of the built-in ones of the game's rule turned or mirrored, and
// the draws turn them.
TEST(BoardPlay, RandomOpeningsOfTheRuleInTheBoardsSymmetries) {
    Board board({"fake-engine-silent"});
    for (const Rule rule : {Rule::Freestyle, Rule::Standard, Rule::Renju}) {
        SCOPED_TRACE(rule_name(rule));
        std::vector<selfplay::Opening> openings;
        std::string why;
        ASSERT_TRUE(selfplay::parse_openings(selfplay::builtin_openings_15(rule), 15, openings, why, rule)) << why;
        std::set<Points> as_built, turned;
        for (const selfplay::Opening& o : openings) {
            Points points;
            for (const match::Point p : o) points.emplace_back(p.x, p.y);
            as_built.insert(points);
            for (int s = 0; s < 8; ++s) {
                Points t;
                for (auto [x, y] : points) {
                    if (s & 1) x = 14 - x;
                    if (s & 2) y = 14 - y;
                    if (s & 4) std::swap(x, y);
                    t.emplace_back(x, y);
                }
                turned.insert(t);
            }
        }
        int other = 0;
        std::string id;
        for (int i = 0; i < 40; ++i) {
            json body = new_game(person(), person());
            body["opening"] = "random";
            body["rule"] = rule_name(rule);
            if (!id.empty()) body["replaces"] = id;
            id = board.create(body);
            const Points drawn = line_of(board.state(id));
            EXPECT_TRUE(turned.count(drawn)) << board.state(id);
            other += as_built.count(drawn) ? 0 : 1;
        }
        EXPECT_GT(other, 0);  // 40 draws of the built-in openings as they are would be a chance of 8^-40
    }
}

// A record's players and opening marks come in with it, and its names go out again with the
// players who played on.
TEST(BoardPlay, ARecordKeepsItsPlayersAndOpening) {
    Board board({"fake-engine"});
    json body = new_game(person(), person());
    body["sgf"] = "(;FF[4]GM[4]SZ[15]PB[alpha]PW[beta];B[hh]C[opening];W[ih]C[opening];B[ii])";
    const std::string id = board.create(body);
    json st = board.state(id);
    EXPECT_EQ(st["record_players"], json::array({"alpha", "beta"}));
    EXPECT_EQ(st["moves"][0]["by"], "opening");
    EXPECT_EQ(st["moves"][2]["by"], "record");
    EXPECT_NE(board.call("GET", "/api/games/" + id + "/sgf").body.find("PB[alpha]PW[beta]"), std::string::npos);
    play(board, id, 1, 1);
    const std::string sgf = board.call("GET", "/api/games/" + id + "/sgf").body;
    EXPECT_NE(sgf.find("PB[alpha]PW[beta, then person]"), std::string::npos) << sgf;
    EXPECT_NE(sgf.find(";B[hh]C[opening]\n;W[ih]C[opening]\n;B[ii]\n;W[bb]"), std::string::npos) << sgf;
}

}  // namespace
}  // namespace quintet::board
