/*
 * Decides whether an HTTP request may be answered and which handler answers it. handle_request
 * checks the Host header, the token, the origin and the body size in that order, and only then
 * calls route, which tries the built-in page files first and the paths under /api/ after them.
 * served_hosts builds the host list that these checks compare against, and new_access_token makes
 * a token for BoardAccess to carry. Refusals are ordinary replies with an error text, and a
 * standard exception from a handler becomes a 500.
 */
#include "board_api.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

#include "api_json.h"
#include "game_actions.h"
#include "game_review.h"
#include "solve_request.h"
#include "web_assets.h"

namespace quintet::board {
namespace {

std::string lower(std::string s) {
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool is_loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

// An empty host counts as listening on every address, like the two written forms.
bool is_wildcard(const std::string& host) { return host == "0.0.0.0" || host == "::" || host.empty(); }

// Compares in time that depends on the lengths only, so that a guess learns nothing from it.
bool same_secret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the full length; returning at the first one would make the
    // time depend on how much of the guess matches.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The value of one cookie in a Cookie header ("a=1; b=2").
std::string cookie_value(const std::string& header, const std::string& name) {
    // For "a=1; b=2" and the name b, the first pass reads "a=1" and moves past the semicolon, the
    // second skips the space and returns "2". The pair is split at its first equals sign, so a
    // value may contain more of them. A missing cookie gives "", the same as an empty one.
    size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
        const size_t end = std::min(header.find(';', at), header.size());
        const std::string pair = header.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
        at = end + 1;
    }
    return "";
}

const char* content_type(const std::string& path) {
    if (path.ends_with(".html")) return "text/html; charset=utf-8";
    if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (path.ends_with(".css")) return "text/css; charset=utf-8";
    if (path.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

// The path is only compared with the names in the built-in table and never opened as a file, so a
// path with ".." in it simply finds nothing.
std::optional<HttpReply> asset(const std::string& path) {
    const std::string wanted = path == "/" ? "/index.html" : path;
    for (const WebAsset& a : web_assets()) {
        if (wanted != a.path) continue;
        HttpReply reply;
        reply.content_type = content_type(wanted);
        // Copied with its explicit size, because an image may contain zero bytes.
        reply.body.assign(reinterpret_cast<const char*>(a.data), a.size);
        reply.headers.emplace_back("Cache-Control", "no-cache");
        return reply;
    }
    return std::nullopt;
}

std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    // Starts behind the leading slash: "/api/games/5/move" gives api, games, 5 and move. A
    // trailing slash adds an empty last part, and an empty path gives no parts at all.
    size_t at = 1;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// A POST's body must be declared JSON: a form or a plain-text beacon from another page is
// not, and browsers send those without asking first.
bool json_content(const std::string& content_type) {
    // Parameters are cut off and case is ignored, so "Application/JSON; charset=utf-8" is
    // accepted.
    const std::string media = lower(content_type.substr(0, content_type.find(';')));
    const size_t end = media.find_last_not_of(" \t");
    return media.substr(0, end == std::string::npos ? 0 : end + 1) == "application/json";
}

// Refusals go from the general to the particular: unknown path, wrong method, bad body, and last a
// game that does not exist. HEAD takes the same way as GET.
HttpReply route(Registry& registry, const HttpRequest& request) {
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    if (get)
        if (auto reply = asset(request.path)) return *reply;
    const std::vector<std::string> parts = split_path(request.path);
    if (parts.size() < 2 || parts[0] != "api") return error(404, "there is no page " + request.path.substr(0, 100));
    const auto wrong_method = [&](const char* allowed) {
        HttpReply reply = error(405, std::string("use ") + allowed + " for " + request.path.substr(0, 100));
        reply.headers.emplace_back("Allow", allowed);
        return reply;
    };
    if (parts.size() == 2 && parts[1] == "engines") return get ? engines(registry) : wrong_method("GET");
    if ((parts[1] != "games" && parts[1] != "solve") || parts.size() > 4)
        return error(404, "there is no page " + request.path.substr(0, 100));
    // Stays null unless the request is a POST. After parse_body it is an object, so the handlers
    // of POST requests can look up fields directly.
    json body;
    if (post) {
        if (!json_content(request.content_type))
            return error(415, "a request that changes a game must send JSON (Content-Type: application/json)");
        if (auto bad = parse_body(request, body)) return *bad;
    }
    if (parts[1] == "solve") return solve_request(request, parts, body);
    if (parts.size() == 2) return post ? create_game(registry, body) : wrong_method("POST");

    // The shared pointer keeps the game alive until this request is answered, even if the registry
    // lets go of it meanwhile. A null result is reported only after action and method have been
    // checked.
    const std::shared_ptr<Game> game = find_game(registry, parts[2]);
    // "/api/games/5" and "/api/games/5/" both give the empty action, which asks for the state.
    const std::string action = parts.size() == 4 ? parts[3] : "";
    static const char* const get_actions[] = {"", "sgf", "review"};
    static const char* const post_actions[] = {"move",   "undo",    "redo",  "move-now",
                                               "resign", "abandon", "leave", "review"};
    // "review" stands in both lists: GET reads it and POST starts it. The lists decide which names
    // exist at all, the chain of ifs below which handler runs.
    const bool known_get = std::find(std::begin(get_actions), std::end(get_actions), action) != std::end(get_actions);
    const bool known_post =
        std::find(std::begin(post_actions), std::end(post_actions), action) != std::end(post_actions);
    if (!known_get && !known_post) return error(404, "there is no page " + request.path.substr(0, 100));
    if (!(known_get && get) && !(known_post && post))
        return wrong_method(known_get && known_post ? "GET, POST" : known_get ? "GET" : "POST");
    if (!game)
        return error(404, "there is no game " + parts[2].substr(0, 40) + " (it may have ended: start a new one)");
    if (action.empty()) return game_state(registry, *game, request);
    if (action == "sgf") return game_sgf(registry, *game);
    if (action == "review") return post ? start_review(registry, game, body) : review_reply(registry, *game);
    if (action == "move") return play_move(registry, *game, body);
    if (action == "undo") return undo(registry, *game, body);
    if (action == "redo") return redo(registry, *game, body);
    if (action == "resign") return resign(registry, *game, body);
    if (action == "move-now") return move_now(registry, *game, body);
    if (action == "leave") return leave(registry, *game);
    // Only "abandon" is left here. A name added to post_actions needs its own branch above, or it
    // would end the game by falling through to this line.
    abandon_game(registry, game->id);
    return json_reply(200, json{{"abandoned", game->id}});
}

// With a token: the first load of a page brings it in its address, and gets it back as a
// cookie on its way to the same page without it; everything else must carry it.
std::optional<HttpReply> token_check(const BoardAccess& access, const HttpRequest& request) {
    // An empty token means that the board runs without one, and every request passes this check.
    if (access.token.empty()) return std::nullopt;
    // A token sent with the request takes precedence. If it is wrong, the cookie is not tried.
    const std::string carried =
        !request.token.empty() ? request.token : cookie_value(request.cookie, access.cookie_name);
    if (same_secret(carried, access.token)) return std::nullopt;
    const auto query = request.query.find("token");
    // Paths under /api/ do not count as page loads, so a token in their query is not accepted.
    const bool page_load = (request.method == "GET" || request.method == "HEAD") && request.path.rfind("/api/", 0) != 0;
    if (page_load && query != request.query.end() && same_secret(query->second, access.token)) {
        HttpReply reply;
        reply.status = 303;
        reply.content_type = "text/plain; charset=utf-8";
        reply.body = "signed in\n";
        // The path alone, without its query, so the token disappears from the browser's address
        // bar.
        reply.headers.emplace_back("Location", request.path);
        reply.headers.emplace_back("Set-Cookie",
                                   access.cookie_name + "=" + access.token + "; Path=/; HttpOnly; SameSite=Strict");
        reply.headers.emplace_back("Cache-Control", "no-store");
        return reply;
    }
    return error(403,
                 "this board needs its access token: open the address that quintet-board printed, with "
                 "?token=... in it");
}

}  // namespace

// The order matters, because handle_request names the first entry when it refuses a host: a
// specific outside address comes first, and the loopback names come last. Those are added in every
// case, so the list is never empty.
std::vector<std::string> served_hosts(const std::string& host, int port, const std::vector<std::string>& others) {
    const std::string p = ":" + std::to_string(port);
    std::vector<std::string> hosts;
    const auto add = [&](const std::string& address) {
        // An IPv6 address needs brackets before a port can follow: "::1" with port 8080 becomes
        // "[::1]:8080". One that already has them is left as it is.
        const std::string h = lower(
            address.find(':') != std::string::npos && address.front() != '[' ? "[" + address + "]" + p : address + p);
        if (std::find(hosts.begin(), hosts.end(), h) == hosts.end()) hosts.push_back(h);
    };
    if (!is_loopback(host) && !is_wildcard(host)) add(host);
    if (is_wildcard(host))
        for (const std::string& address : others) add(address);
    if (host.rfind("127.", 0) == 0) add(host);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) add(name);
    // Browsers leave out the default port.
    if (port == 80) {
        // The count is taken before the loop because the loop itself appends. "localhost:80" stays
        // and "localhost" is added.
        const size_t n = hosts.size();
        for (size_t i = 0; i < n; ++i) hosts.push_back(hosts[i].substr(0, hosts[i].size() - p.size()));
    }
    return hosts;
}

std::string new_access_token() {
    std::random_device random;  // the system's source of random bytes
    std::string token;
    for (int i = 0; i < 4; ++i) {
        // Eight hex digits and the terminating zero. The padding keeps leading zeros, so the four
        // parts always make 32 characters.
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    return token;
}

HttpReply handle_request(Registry& registry, const BoardAccess& access, const HttpRequest& request) {
    const std::vector<std::string>& hosts = access.hosts;
    const std::string host = lower(request.host);
    // The whole header must match an entry, port included. A page reached under some other name
    // that resolves to this machine is refused, as the browser sends that name.
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end())
        return error(403, "this board answers only requests addressed to http://" + hosts.front() + "/");
    if (auto refused = token_check(access, request)) return *refused;
    const bool safe = request.method == "GET" || request.method == "HEAD";
    // Browsers send Origin with a POST, while other programs may leave it out, so an absent one is
    // let through. "null" matches no entry and is refused.
    if (!safe && !request.origin.empty()) {
        const std::string origin = lower(request.origin);
        const bool own =
            std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) { return origin == "http://" + h; });
        if (!own) return error(403, "requests that change a game must come from the board's own page");
    }
    if (request.body.size() > MaxBodyBytes)
        return error(413, "the request body is over " + std::to_string(MaxBodyBytes / 1024) + " KiB");
    try {
        return route(registry, request);
    } catch (const std::exception& e) {
        return error(500, std::string("internal error: ") + e.what());
    }
}

}  // namespace quintet::board
