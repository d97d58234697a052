#pragma once
// The board's HTTP requests as a function from request to reply over the game registry, so
// that it can be tested without a server or a browser. Every request is checked: its Host
// header must name the address being served, a state-changing one must come from the
// board's own page (an Origin header, when present, must be that address), its body must be
// at most 64 KiB of JSON with fields of the right types, and what it names must exist and
// be allowed now. A refused request gets a 4xx with {"error": "..."} and changes nothing.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_registry.h"

namespace quintet::board {

constexpr size_t MaxBodyBytes = 64 * 1024;
constexpr int MinTurnMs = 100;
constexpr int MaxTurnMs = 60000;

struct HttpRequest {
    std::string method;  // GET, POST, ...
    std::string path;    // without the query
    std::map<std::string, std::string> query;
    std::string host;    // the Host header, "" when absent
    std::string origin;  // the Origin header, "" when absent
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The Host header values that name the board: for a loopback address 127.0.0.1:PORT,
// localhost:PORT and [::1]:PORT; otherwise the address given with --host and its port.
std::vector<std::string> served_hosts(const std::string& host, int port);

HttpReply handle_request(Registry& registry, const std::vector<std::string>& hosts, const HttpRequest& request);

}  // namespace quintet::board
