// The board's requests, through handle_request over a game registry, with stand-in engines
// (fake_engine.cpp): what a refused request answers and that it changes nothing, how the
// engines are driven (TURN in step, RESTART and BOARD after an undo), what ends a game when
// an engine fails, and that no engine process outlives its game.
#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "board_api.h"
#include "board_fixture.h"

namespace quintet::board {
namespace {

using namespace std::chrono_literals;
using namespace quintet::board::test;

TEST(BoardRequests, RefusedRequestsAnswerWhyAndChangeNothing) {
    Board board({"fake-engine-silent"});
    // Person against person, with 7,7 taken; and a game where the silent engine, Black, is
    // to move (and thinks for ever); then six more, so that the registry is full.
    const std::string pvp = board.create(new_game(person(), person()));
    ASSERT_EQ(board.act(pvp, "move", {{"x", 7}, {"y", 7}}).status, 200);
    const std::string evp = board.create(new_game(engine(0), person()));
    for (int i = 0; i < 6; ++i) board.create(new_game(person(), person(), 6 + i));
    ASSERT_EQ(game_count(board.registry), 8u);
    ASSERT_TRUE(wait_for([&] { return !board.state(evp)["thinking"].is_null(); }));

    const std::string move = "/api/games/" + pvp + "/move";
    const std::string good_game = new_game(person(), engine(0)).dump();
    // The body of a request about a game, made from the view the page shows now.
    const auto now = [&](const std::string& id, json body) {
        body["version"] = board.version(id);
        return body.dump();
    };
    const uint64_t pvp_version = board.version(pvp);
    const std::string big(MaxBodyBytes + 1, ' ');
    struct Case {
        const char* name;
        std::string method, path, body, host, origin;
        int status;
        const char* error;  // a part of the error text
        std::string content_type = "application/json";
    };
    const std::string host = "127.0.0.1:8035";
    const Case cases[] = {
        {"bad JSON", "POST", "/api/games", "{\"size\":", host, "", 400, "not valid JSON"},
        {"JSON not an object", "POST", move, "[7,7]", host, "", 400, "JSON object"},
        {"no version", "POST", move, R"({"x":8,"y":8})", host, "", 400, "missing field \"version\""},
        {"version not a number", "POST", move, R"({"x":8,"y":8,"version":"1"})", host, "", 400, "\"version\" must be"},
        {"move from an older view", "POST", move, json{{"x", 8}, {"y", 8}, {"version", pvp_version - 1}}.dump(), host,
         "", 409, "has changed"},
        {"move from a view the game has not reached", "POST", move,
         json{{"x", 8}, {"y", 8}, {"version", pvp_version + 1}}.dump(), host, "", 409, "has changed"},
        {"undo from an older view", "POST", "/api/games/" + pvp + "/undo", json{{"version", pvp_version - 1}}.dump(),
         host, "", 409, "has changed"},
        {"move now from an older view", "POST", "/api/games/" + pvp + "/move-now",
         json{{"engine", 0}, {"version", pvp_version - 1}}.dump(), host, "", 409, "has changed"},
        {"size a string", "POST", "/api/games", R"({"size":"15","players":[{"kind":"person"},{"kind":"person"}]})",
         host, "", 400, "\"size\" must be an integer"},
        {"size a fraction", "POST", "/api/games", R"({"size":15.5,"players":[{"kind":"person"},{"kind":"person"}]})",
         host, "", 400, "must be an integer"},
        {"size 5", "POST", "/api/games", new_game(person(), person(), 5).dump(), host, "", 400, "6 to 30"},
        {"size 31", "POST", "/api/games", new_game(person(), person(), 31).dump(), host, "", 400, "6 to 30"},
        {"players not a pair", "POST", "/api/games", R"({"players":[{"kind":"person"}]})", host, "", 400,
         "two players"},
        {"unknown kind", "POST", "/api/games", R"({"players":[{"kind":"robot"},{"kind":"person"}]})", host, "", 400,
         "kind"},
        {"engine index out of range", "POST", "/api/games", new_game(person(), engine(1)).dump(), host, "", 400,
         "\"engine\" must be 0 to 0"},
        {"engine index negative", "POST", "/api/games", new_game(engine(-1), person()).dump(), host, "", 400,
         "\"engine\" must be 0 to 0"},
        {"turn time too short", "POST", "/api/games", new_game(person(), engine(0, 50)).dump(), host, "", 400,
         "\"turn_ms\" must be 100 to 60000"},
        {"turn time too long", "POST", "/api/games", new_game(person(), engine(0, 60001)).dump(), host, "", 400,
         "\"turn_ms\""},
        {"SGF not a record", "POST", "/api/games", R"({"players":[{"kind":"person"},{"kind":"person"}],"sgf":"hello"})",
         host, "", 400, "SGF"},
        // Black's five a-e along the top edge comes in the record's second line, which goes on after it.
        {"SGF variation on after a five", "POST", "/api/games",
         json{{"players", {person(), person()}},
              {"sgf", "(;FF[4]SZ[15];B[aa];W[ab];B[ba];W[bb];B[ca];W[cb];B[da];W[db](;B[ha])(;B[ea];W[eb]))"}}
             .dump(),
         host, "", 400, "goes on after a five at move 9"},
        {"a ninth game", "POST", "/api/games", good_game, host, "", 503, "8 games are open"},
        {"x a string", "POST", move, R"({"x":"8","y":8})", host, "", 400, "\"x\" must be an integer"},
        {"y missing", "POST", move, R"({"x":8})", host, "", 400, "missing field \"y\""},
        {"x off the board", "POST", move, R"({"x":15,"y":8})", host, "", 400, "\"x\" must be 0 to 14"},
        {"y negative", "POST", move, R"({"x":3,"y":-1})", host, "", 400, "\"y\" must be 0 to 14"},
        {"x huge", "POST", move, R"({"x":18446744073709551615,"y":1})", host, "", 400, "\"x\" must be 0 to 14"},
        {"occupied point", "POST", move, now(pvp, {{"x", 7}, {"y", 7}}), host, "", 409, "7,7 is taken"},
        {"stepped back past the start", "POST", move, R"({"x":8,"y":8,"at":2})", host, "", 400,
         "\"at\" must be 0 to 1"},
        {"an engine's turn", "POST", "/api/games/" + evp + "/move", now(evp, {{"x", 8}, {"y", 8}}), host, "", 409,
         "Black is an engine"},
        {"undo with no move of a person", "POST", "/api/games/" + evp + "/undo", now(evp, json::object()), host, "",
         409, "no move of a person"},
        {"move now before the engine has a best move", "POST", "/api/games/" + evp + "/move-now",
         now(evp, {{"engine", 0}}), host, "", 409, "no best move yet"},
        {"move now with no such engine", "POST", "/api/games/" + pvp + "/move-now", now(pvp, {{"engine", 3}}), host, "",
         400, "\"engine\" must be 0 to 0"},

        {"unknown game", "POST", "/api/games/0123456789abcdef/move", R"({"x":1,"y":1})", host, "", 404, "no game"},
        {"unknown game's state", "GET", "/api/games/nope", "", host, "", 404, "no game"},
        {"unknown action", "POST", "/api/games/" + pvp + "/surrender", "", host, "", 404, "no page"},
        {"bad since", "GET", "/api/games/" + pvp + "?since=x1", "", host, "", 400, "since"},
        {"a GET of an action", "GET", move, "", host, "", 405, "use POST"},
        {"a file outside the page", "GET", "/../../etc/passwd", "", host, "", 404, "no page"},
        {"body over 64 KiB", "POST", move, big, host, "", 413, "64 KiB"},
        {"foreign Host", "GET", "/api/engines", "", "attacker.example:8035", "", 403, "only requests addressed"},
        {"Host with another port", "GET", "/", "", "127.0.0.1:9999", "", 403, "only requests addressed"},
        {"no Host", "GET", "/api/engines", "", "", "", 403, "only requests addressed"},
        {"foreign Origin on a POST", "POST", move, R"({"x":8,"y":8})", host, "http://attacker.example", 403,
         "own page"},
        {"Origin of another port", "POST", "/api/games/" + pvp + "/abandon", "", host, "http://127.0.0.1:9999", 403,
         "own page"},
        {"null Origin", "POST", "/api/games", good_game, host, "null", 403, "own page"},
        // What another page can send without asking first: a form, or plain text.
        {"a form", "POST", "/api/games", good_game, host, "", 415, "must send JSON",
         "application/x-www-form-urlencoded"},
        {"plain text", "POST", move, now(pvp, {{"x", 8}, {"y", 8}}), host, "", 415, "must send JSON",
         "text/plain;charset=UTF-8"},
        {"no content type", "POST", "/api/games/" + pvp + "/abandon", "{}", host, "", 415, "must send JSON", ""},
        {"a new game replacing another, with the registry full", "POST", "/api/games",
         json{{"players", {person(), person()}}, {"replaces", "0123456789abcdef"}}.dump(), host, "", 503,
         "8 games are open"},
        {"an opening that is not one", "POST", "/api/games",
         json{{"players", {person(), person()}}, {"opening", "surprise"}}.dump(), host, "", 400, "\"opening\""},
    };

    const auto snapshot = [&] {
        std::vector<std::string> s{std::to_string(game_count(board.registry))};
        for (const std::string& id : {pvp, evp}) {
            const json st = board.state(id);
            s.push_back(std::to_string(st["version"].get<uint64_t>()) + " " + st["moves"].dump());
        }
        return s;
    };
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = board.call(c.method, c.path, c.body, c.host, c.origin, c.content_type);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        EXPECT_EQ(reply.content_type, "application/json");
        const json j = json::parse(reply.body, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("error") && j["error"].is_string()) << reply.body;
        EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << reply.body;
        EXPECT_EQ(snapshot(), before);
    }

    // The same requests in the right form are accepted, from the page's own origin too.
    EXPECT_EQ(
        board.call("POST", move, now(pvp, {{"x", 8}, {"y", 8}}), "localhost:8035", "http://localhost:8035").status,
        200);
    EXPECT_EQ(board.call("GET", "/", "", "[::1]:8035").status, 200);
}

TEST(BoardRequests, PageFilesAndStateSinceAVersion) {
    Board board({"fake-engine"});
    const HttpReply page = board.call("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("/board.js"), std::string::npos);
    EXPECT_EQ(board.call("GET", "/board.js").content_type, "text/javascript; charset=utf-8");
    EXPECT_EQ(board.call("GET", "/board.css").content_type, "text/css; charset=utf-8");

    const std::string id = board.create(new_game(person(), person()));
    const json st = board.state(id);
    const std::string since = "/api/games/" + id + "?since=" + std::to_string(st["version"].get<uint64_t>());
    EXPECT_EQ(json::parse(board.call("GET", since).body)["unchanged"], true);
    board.act(id, "move", {{"x", 1}, {"y", 2}});
    const json after = json::parse(board.call("GET", since).body);
    EXPECT_FALSE(after.contains("unchanged"));
    EXPECT_EQ(after["moves"].size(), 1u);
}

// The engine gets START, the limits and TURN while it is in step with the game; after an
// undo it gets RESTART and the whole remaining game as a BOARD block.
TEST(BoardRequests, EngineInStepGetsTurnAndAfterUndoRestartAndBoard) {
    const std::string log_path = temp_file("board_fake_engine.log");
    std::remove(log_path.c_str());
    ::setenv("QUINTET_FAKE_ENGINE_LOG", log_path.c_str(), 1);
    {
        Board board({"fake-engine"});
        const std::string id = board.create(new_game(person(), engine(0, 300)));
        const auto moves = [&] { return board.state(id)["moves"].size(); };
        const auto play = [&](int x, int y, size_t then) {
            ASSERT_EQ(board.act(id, "move", {{"x", x}, {"y", y}}).status, 200);
            ASSERT_TRUE(wait_for([&] { return moves() == then; }));
        };
        play(7, 7, 2);  // the engine plays 0,0
        play(8, 8, 4);  // and 0,1
        const json st = board.state(id);
        EXPECT_EQ(st["info"][1]["lines"].size(), 2u);
        EXPECT_EQ(st["info"][1]["lines"][1]["depth"], 2);
        EXPECT_EQ(st["info"][1]["lines"][1]["best"], "0,1");
        const HttpReply undone = board.act(id, "undo");
        ASSERT_EQ(undone.status, 200) << undone.body;
        EXPECT_EQ(json::parse(undone.body)["moves"].size(), 2u);
        play(9, 9, 4);  // the engine, out of step, gets the game again: 0,1
        EXPECT_EQ(board.state(id)["moves"][3]["y"], 1);
    }
    ::unsetenv("QUINTET_FAKE_ENGINE_LOG");
    std::ifstream log(log_path);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str(),
              "START 15\nINFO show_detail 1\nINFO rule 0\nINFO timeout_turn 300\nTURN 7,7\nTURN 8,8\n"
              "RESTART\nBOARD\n7,7,2\n0,0,1\n9,9,2\nDONE\nEND\n");
}

// An engine that answers ERROR, exits or does not answer in time ends the game, which says
// why; its process is gone. Only the silent engine's tolerance is short: the others fail as
// soon as they are asked, however long a loaded machine takes them to.
TEST(BoardRequests, EngineFailureEndsTheGameAndSaysWhy) {
    struct Case {
        const char* engine;
        int tolerance_ms;
        const char* reason;
        const char* text;
    };
    const Case cases[] = {
        {"fake-engine-error", 30000, "error", "answered ERROR"},
        {"fake-engine-crash", 30000, "exited", "exited with status 3"},
        {"fake-engine-silent", 200, "late", "did not reply within 300 ms"},
        // What the engine left running goes with it.
        {"fake-engine-orphan", 30000, "exited", "exited with status 3"},
    };
    // Orphans come to this process instead of init, so that child_pids() sees them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        Board board({c.engine}, c.tolerance_ms);
        const std::string id = board.create(new_game(person(), engine(0, 100)));
        ASSERT_EQ(board.act(id, "move", {{"x", 7}, {"y", 7}}).status, 200);
        ASSERT_TRUE(wait_for([&] { return board.state(id)["over"] == true; }));
        const json st = board.state(id);
        EXPECT_EQ(st["reason"], c.reason);
        EXPECT_EQ(st["winner"], 0);
        EXPECT_NE(st["result"].get<std::string>().find(c.text), std::string::npos) << st["result"];
        EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));
        // The game can be taken back and goes on with a new engine process.
        EXPECT_EQ(board.act(id, "undo").status, 200);
        EXPECT_EQ(board.state(id)["over"], false);
    }
}

// A finished game, an abandoned one and one whose page went silent leave no engine running.
TEST(BoardRequests, NoEngineOutlivesItsGame) {
    Board board({"fake-engine", "fake-engine-silent"}, 1000, 400);
    const std::string done = board.create(new_game(engine(0, 100), engine(0, 100), 6));
    EXPECT_TRUE(wait_for([&] { return board.state(done)["over"] == true; }));
    const json st = board.state(done);
    EXPECT_EQ(st["reason"], "five");
    EXPECT_EQ(st["five"].size(), 5u);
    EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));

    // While the engines start, the test polls as a page does, so that the short grace cannot
    // end the game before it is abandoned, or before its engine is seen.
    const auto engine_started = [&](const std::string& id) {
        return wait_for([&] { return board.state(id)["over"] == false && child_pids().size() == 1; });
    };
    const std::string left = board.create(new_game(engine(1), person()));
    EXPECT_TRUE(engine_started(left));
    EXPECT_EQ(board.call("POST", "/api/games/" + left + "/abandon").status, 200);
    EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));
    EXPECT_EQ(board.call("GET", "/api/games/" + left).status, 404);

    const std::string silent = board.create(new_game(engine(1), person()));
    EXPECT_TRUE(engine_started(silent));
    EXPECT_TRUE(wait_for([&] { return game_count(board.registry) == 0; }));
    EXPECT_TRUE(wait_for([] { return child_pids().empty(); }));
    EXPECT_EQ(board.call("GET", "/api/games/" + silent).status, 404);
}

TEST(BoardRequests, SgfOutAndBackIn) {
    Board board({"fake-engine"});
    const std::string id = board.create(new_game(person(), engine(0, 300)));
    board.act(id, "move", {{"x", 5}, {"y", 6}});
    ASSERT_TRUE(wait_for([&] { return board.state(id)["moves"].size() == 2; }));
    const HttpReply sgf = board.call("GET", "/api/games/" + id + "/sgf");
    EXPECT_EQ(sgf.content_type, "application/x-go-sgf");
    EXPECT_NE(sgf.body.find("PB[person]PW[fake-engine (300 ms a move)]"), std::string::npos) << sgf.body;
    EXPECT_NE(sgf.body.find(";B[fg]"), std::string::npos) << sgf.body;
    EXPECT_NE(sgf.body.find(";W[aa]"), std::string::npos) << sgf.body;

    json body = new_game(person(), person(), 20);
    body["sgf"] = sgf.body;
    const std::string loaded = board.create(body);
    const json st = board.state(loaded);
    EXPECT_EQ(st["size"], 15);
    ASSERT_EQ(st["moves"].size(), 2u);
    EXPECT_EQ(st["moves"][0]["x"], 5);
    EXPECT_EQ(st["moves"][1]["by"], "record");
    // Stepped back to the start, a move cuts the game there.
    EXPECT_EQ(board.act(loaded, "move", {{"x", 1}, {"y", 1}, {"at", 0}}).status, 200);
    EXPECT_EQ(board.state(loaded)["moves"].size(), 1u);
}

// A request made from a view older than the game is refused and changes nothing: a click
// just after the engine moved cannot cut the engine's move off, and of many moves sent from
// one view only the first is played.
TEST(BoardRequests, AStaleViewChangesNothing) {
    Board board({"fake-engine"});
    const std::string id = board.create(new_game(person(), engine(0, 300)));
    const HttpReply played = board.act(id, "move", {{"x", 7}, {"y", 7}});
    ASSERT_EQ(played.status, 200);
    const json seen = json::parse(played.body);
    // The engine is shown thinking from the reply on, before its worker has started it.
    ASSERT_FALSE(seen["thinking"].is_null()) << seen;
    EXPECT_EQ(seen["thinking"]["side"], 1);
    ASSERT_TRUE(wait_for([&] { return board.state(id)["moves"].size() == 2; }));
    // A click on the view from before the engine's reply, stepped back or not.
    for (const json& at : {json(), json(1)}) {
        json body{{"x", 8}, {"y", 8}, {"version", seen["version"]}};
        if (!at.is_null()) body["at"] = at;
        const HttpReply stale = board.call("POST", "/api/games/" + id + "/move", body.dump());
        EXPECT_EQ(stale.status, 409) << stale.body;
        EXPECT_EQ(json::parse(stale.body)["stale"], true);
    }
    const json st = board.state(id);
    ASSERT_EQ(st["moves"].size(), 2u);
    EXPECT_EQ(st["moves"][1]["by"], "engine");

    // Forty moves sent at once from one view of a game between persons: one is played.
    const std::string pvp = board.create(new_game(person(), person()));
    const uint64_t version = board.version(pvp);
    std::vector<std::thread> clicks;
    std::vector<int> statuses(40);
    for (int i = 0; i < 40; ++i)
        clicks.emplace_back([&, i] {
            const json body{{"x", i % 15}, {"y", i / 15}, {"version", version}};
            statuses[static_cast<size_t>(i)] = board.call("POST", "/api/games/" + pvp + "/move", body.dump()).status;
        });
    for (std::thread& t : clicks) t.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 39);
    EXPECT_EQ(board.state(pvp)["moves"].size(), 1u);
}

// A new game replaces the page's game only once it exists: a refused one leaves the old
// game as it was and playable; an accepted one ends it, even with the registry full.
TEST(BoardRequests, ANewGameReplacesTheOldOnlyOnceItExists) {
    Board board({"fake-engine"});
    std::string old = board.create(new_game(person(), person()));
    ASSERT_EQ(board.act(old, "move", {{"x", 3}, {"y", 3}}).status, 200);
    for (int i = 0; i < 7; ++i) board.create(new_game(person(), person()));
    ASSERT_EQ(game_count(board.registry), 8u);
    const std::string before = board.state(old).dump();
    const json refused[] = {
        {{"size", 5}, {"players", {person(), person()}}, {"replaces", old}},
        {{"size", 31}, {"players", {person(), person()}}, {"replaces", old}},
        {{"players", {person(), engine(0, 50)}}, {"replaces", old}},
        {{"players", {person(), person()}}, {"sgf", "(;FF[4]SZ[15];B[hh];W[hh])"}, {"replaces", old}},
    };
    for (const json& body : refused) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(board.call("POST", "/api/games", body.dump()).status, 400);
        EXPECT_EQ(board.state(old).dump(), before);
    }
    EXPECT_EQ(board.act(old, "move", {{"x", 4}, {"y", 4}}).status, 200);

    const HttpReply created =
        board.call("POST", "/api/games", json{{"players", {person(), person()}}, {"replaces", old}}.dump());
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(board.call("GET", "/api/games/" + old).status, 404);
    EXPECT_EQ(game_count(board.registry), 8u);
}

// A page that says it is going (closed, or reloading) keeps its game for a short grace: a
// reload finds it again, a closed tab's game ends soon. The grace is long beside the 150 ms
// the reloaded page takes to come back, also on a loaded machine.
TEST(BoardRequests, ALeavingPageKeepsItsGameForAShortGrace) {
    Board board({"fake-engine"});
    board.registry.config.leave_grace_ms = 2000;
    const std::string reloaded = board.create(new_game(person(), person()));
    const std::string closed = board.create(new_game(person(), person()));
    for (const std::string& id : {reloaded, closed})
        ASSERT_EQ(board.call("POST", "/api/games/" + id + "/leave", "{}").status, 200);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(board.call("GET", "/api/games/" + reloaded).status, 200);  // the reloaded page polls
    EXPECT_TRUE(wait_for([&] { return find_game(board.registry, closed) == nullptr; }));
    EXPECT_EQ(board.call("GET", "/api/games/" + reloaded).status, 200);
}

// Engine against engine plays the same game every time from the empty board: an opening
// drawn from the built-in ones varies it.
TEST(BoardRequests, ARandomOpeningFromTheBuiltInOnes) {
    Board board({"fake-engine-silent"});
    for (const int size : {15, 20}) {
        json body = new_game(person(), person(), size);
        body["opening"] = "random";
        const json st = board.state(board.create(body));
        ASSERT_GE(st["moves"].size(), 2u) << st;
        for (const json& m : st["moves"]) {
            EXPECT_EQ(m["by"], "opening");
            EXPECT_LE(std::abs(m["x"].get<int>() - size / 2), 7);
        }
    }
    json with_record = new_game(person(), person());
    with_record["opening"] = "random";
    with_record["sgf"] = "(;FF[4]SZ[15];B[hh])";
    EXPECT_EQ(board.call("POST", "/api/games", with_record.dump()).status, 400);
}

// With an access token (another machine's board, or asked for), every request carries it,
// in the cookie that the first load of the page sets or in a header.
TEST(BoardRequests, AccessToken) {
    Board board({"fake-engine"});
    const std::string token = new_access_token();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, new_access_token());
    const BoardAccess access{served_hosts("0.0.0.0", 8035, {"192.168.1.5"}), token, "quintet_board_8035"};
    const auto call = [&](const std::string& method, const std::string& path, const std::string& cookie,
                          const std::string& header, const std::string& host = "192.168.1.5:8035") {
        HttpRequest request{method, path, {}, host, "", "application/json", cookie, header, "{}"};
        const size_t q = path.find('?');
        if (q != std::string::npos) {
            request.path = path.substr(0, q);
            request.query["token"] = path.substr(q + 7);
        }
        return handle_request(board.registry, access, request);
    };
    const std::string wrong = std::string(token.rbegin(), token.rend());
    // Wrong in its last character only: a comparison that stops short of the end lets it in.
    const std::string last = token.substr(0, 31) + (token.back() == '0' ? "1" : "0");
    struct Case {
        const char* name;
        std::string method, path, cookie, header;
        int status;
    } cases[] = {
        {"no token", "GET", "/api/engines", "", "", 403},
        {"a wrong token", "GET", "/api/engines", "", wrong, 403},
        {"a wrong cookie", "GET", "/api/engines", "quintet_board_8035=" + wrong, "", 403},
        {"a cookie of another board", "GET", "/api/engines", "quintet_board_8036=" + token, "", 403},
        {"a token one digit short", "GET", "/api/engines", "", token.substr(1), 403},
        {"a token wrong in its last character", "GET", "/api/engines", "", last, 403},
        {"a cookie wrong in its last character", "GET", "/api/engines", "quintet_board_8035=" + last, "", 403},
        {"the page with a token wrong in its last character", "GET", "/?token=" + last, "", "", 403},
        {"the page without it", "GET", "/", "", "", 403},
        {"the page with a wrong one", "GET", "/?token=" + wrong, "", "", 403},
        {"the token in an API address", "GET", "/api/engines?token=" + token, "", "", 403},
        {"the header", "GET", "/api/engines", "", token, 200},
        {"the cookie", "POST", "/api/games", "a=1; quintet_board_8035=" + token, "",
         400},  // past the token: the body is no game
        {"the cookie on the page", "GET", "/board.js", "quintet_board_8035=" + token, "", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.method, c.path, c.cookie, c.header).status, c.status);
    }
    // The first load of the page: its address sets the cookie and leads on to the page.
    const HttpReply first = call("GET", "/?token=" + token, "", "");
    EXPECT_EQ(first.status, 303);
    const auto header = [&](const char* name) {
        for (const auto& [n, v] : first.headers)
            if (n == name) return v;
        return std::string();
    };
    EXPECT_EQ(header("Location"), "/");
    EXPECT_EQ(header("Set-Cookie"), "quintet_board_8035=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    // The served addresses: the machine's own, and loopback; not another.
    EXPECT_EQ(call("GET", "/api/engines", "", token, "localhost:8035").status, 200);
    EXPECT_EQ(call("GET", "/api/engines", "", token, "10.0.0.9:8035").status, 403);
    EXPECT_EQ(served_hosts("10.1.2.3", 9000),
              (std::vector<std::string>{"10.1.2.3:9000", "127.0.0.1:9000", "localhost:9000", "[::1]:9000"}));
}

}  // namespace
}  // namespace quintet::board
