#pragma once
// The board's tests' fixture: a game registry with stand-in engines (fake_engine.cpp) that
// takes requests as the server hands them over, and what the tests read of the process table.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board_api.h"
#include "process_table.h"

namespace quintet::board::test {

using nlohmann::json;
using quintet::test::child_pids;

inline const std::string FakeDir = QUINTET_FAKE_ENGINE_DIR;
inline const BoardAccess Access{served_hosts("127.0.0.1", 8035), "", ""};

// A file of this test process in the temporary folder: another run of the suite on the machine
// at the same time (another build, another worktree) has its own.
inline std::string temp_file(const std::string& name) {
    return ::testing::TempDir() + name + "-" + std::to_string(::getpid());
}

// Waits for what the board does by itself (an engine's reply, a process that ends); the
// default limit only has to outlast a loaded machine.
inline bool wait_for(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Board {
    Registry registry;
    explicit Board(std::vector<std::string> engines, int tolerance_ms = 1000, int grace_ms = 180000) {
        for (const std::string& e : engines) registry.config.engines.push_back(EngineInfo{FakeDir + "/" + e, e});
        registry.config.tolerance_ms = tolerance_ms;
        registry.config.grace_ms = grace_ms;
        start_registry(registry);
    }
    ~Board() { stop_registry(registry); }

    HttpReply call(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& host = "127.0.0.1:8035", const std::string& origin = "",
                   const std::string& content_type = "application/json", const BoardAccess& access = Access) {
        HttpRequest request{method, path, {}, host, origin, content_type, "", "", body};
        const size_t q = path.find('?');
        if (q != std::string::npos) {
            request.path = path.substr(0, q);
            const std::string query = path.substr(q + 1);
            const size_t eq = query.find('=');
            request.query[query.substr(0, eq)] = eq == std::string::npos ? "" : query.substr(eq + 1);
        }
        return handle_request(registry, access, request);
    }
    json state(const std::string& id) { return json::parse(call("GET", "/api/games/" + id).body); }
    uint64_t version(const std::string& id) { return state(id)["version"].get<uint64_t>(); }
    // A request about the game as it is now, as the page makes it: with the version it shows.
    HttpReply act(const std::string& id, const std::string& action, json body = json::object()) {
        body["version"] = version(id);
        return call("POST", "/api/games/" + id + "/" + action, body.dump());
    }
    std::string create(const json& body) {
        const HttpReply reply = call("POST", "/api/games", body.dump());
        EXPECT_EQ(reply.status, 201) << reply.body;
        return json::parse(reply.body).value("id", "");
    }
};

inline json person() { return json{{"kind", "person"}}; }
inline json engine(int index, int turn_ms = 1000) {
    return json{{"kind", "engine"}, {"engine", index}, {"turn_ms", turn_ms}};
}
inline json new_game(json black, json white, int size = 15) {
    return json{{"size", size}, {"players", {black, white}}};
}

}  // namespace quintet::board::test
