#pragma once
// The board's HTTP requests as a function from request to reply over the game registry, so
// that it can be tested without a server or a browser. Every request is checked: its Host
// header must name the address being served (and it must carry the access token when the
// board has one), a state-changing one must come from the board's own page (an Origin
// header, when present, must be that address) with a body of at most 64 KiB of JSON
// (Content-Type application/json) with fields of the right types, and what it names must
// exist and be allowed now; a move, undo, redo, move-now or resignation must name the
// version of the game it was made from. A refused request gets a 4xx with {"error": "..."} and changes nothing.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_registry.h"

namespace quintet::board {

constexpr size_t MaxBodyBytes = 64 * 1024;
constexpr int MinTurnMs = 100;
constexpr int MaxTurnMs = 60000;
constexpr int MinClockMs = 1000;      // a game clock (the time for the whole game per side), when there is one
constexpr int MaxClockMs = 36000000;  // ten hours

struct HttpRequest {
    std::string method;  // GET, POST, ...
    std::string path;    // without the query
    std::map<std::string, std::string> query;
    std::string host;          // the Host header, "" when absent
    std::string origin;        // the Origin header, "" when absent
    std::string content_type;  // the Content-Type header
    std::string cookie;        // the Cookie header
    std::string token;         // the X-Quintet-Token header
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Who may use the board. The Host header must name the board: for a loopback address
// 127.0.0.1:PORT, localhost:PORT and [::1]:PORT; for another, that address (for a wildcard,
// the machine's own addresses) and the loopback names. With a token, every request but the
// first load of the page must carry it, in the cookie the first load sets or in an
// X-Quintet-Token header; the first load carries it as ?token=... in the address.
struct BoardAccess {
    std::vector<std::string> hosts;
    std::string token;  // "" when none is needed
    std::string cookie_name;
};

// The Host header values that name the board listening on host:port; `others`, the
// machine's addresses, count when host is a wildcard.
std::vector<std::string> served_hosts(const std::string& host, int port, const std::vector<std::string>& others = {});

// A fresh access token: 128 random bits as 32 hex digits.
std::string new_access_token();

HttpReply handle_request(Registry& registry, const BoardAccess& access, const HttpRequest& request);

}  // namespace quintet::board
