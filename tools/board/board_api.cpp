#include "board_api.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <nlohmann/json.hpp>

#include "sgf.h"
#include "web_assets.h"

namespace quintet::board {
namespace {

using nlohmann::json;

const char* side_name(int side) { return side == 0 ? "Black" : "White"; }

std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

HttpReply json_reply(int status, const json& j) {
    HttpReply reply;
    reply.status = status;
    reply.body = dump(j);
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

HttpReply error(int status, const std::string& text) { return json_reply(status, json{{"error", text}}); }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool is_loopback(const std::string& host) { return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0; }

bool is_wildcard(const std::string& host) { return host == "0.0.0.0" || host == "::" || host.empty(); }

// An integer field in [low, high]; an absent one is an error only when required. Empty
// when fine, else the reason.
std::string int_field(const json& body, const char* name, int64_t low, int64_t high, int& value, bool required) {
    const auto it = body.find(name);
    const std::string range =
        std::string("field \"") + name + "\" must be " + std::to_string(low) + " to " + std::to_string(high);
    if (it == body.end()) return required ? std::string("missing field \"") + name + "\"" : "";
    if (!it->is_number_integer()) return std::string("field \"") + name + "\" must be an integer";
    // JSON text gives a non-negative integer as unsigned, a negative one as signed.
    const bool in_range = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(high) &&
                                                         static_cast<int64_t>(it->get<uint64_t>()) >= low
                                                   : it->get<int64_t>() >= low && it->get<int64_t>() <= high;
    if (!in_range) return range;
    value = static_cast<int>(it->get<int64_t>());
    return "";
}

// The body as a JSON object; an empty body counts as {}.
std::optional<HttpReply> parse_body(const HttpRequest& request, json& body) {
    if (request.body.empty()) {
        body = json::object();
        return std::nullopt;
    }
    body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return error(400, "the request body is not valid JSON");
    if (!body.is_object()) return error(400, "the request body must be a JSON object");
    return std::nullopt;
}

std::string player_name(const BoardConfig& config, const Player& p) {
    return p.engine ? config.engines[static_cast<size_t>(p.engine_index)].name : "person";
}

json player_json(const BoardConfig& config, const Player& p) {
    if (!p.engine) return json{{"kind", "person"}, {"name", "person"}};
    return json{
        {"kind", "engine"}, {"engine", p.engine_index}, {"name", player_name(config, p)}, {"turn_ms", p.turn_ms}};
}

std::string parse_player(const BoardConfig& config, const json& j, Player& p) {
    if (!j.is_object()) return "each player must be an object";
    const auto kind = j.find("kind");
    if (kind == j.end() || !kind->is_string()) return "each player needs \"kind\": \"person\" or \"engine\"";
    if (*kind == "person") {
        p = Player{};
        return "";
    }
    if (*kind != "engine") return "a player's kind must be \"person\" or \"engine\"";
    p.engine = true;
    if (config.engines.empty()) return "there is no engine";
    std::string why = int_field(j, "engine", 0, static_cast<int64_t>(config.engines.size()) - 1, p.engine_index, true);
    if (why.empty()) why = int_field(j, "turn_ms", MinTurnMs, MaxTurnMs, p.turn_ms, false);
    return why;
}

// An engine's MESSAGE line ("depth 5 score 12 best 7,7 ...") as an object of its words,
// numbers as numbers; the whole text is kept as "text".
json message_json(const std::string& text) {
    json j = json::object();
    j["text"] = text;
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        const std::string& v = words[i + 1];
        const bool number =
            v.size() < 16 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        const bool negative = v.size() > 1 && v.size() < 16 && v[0] == '-' &&
                              std::all_of(v.begin() + 1, v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (number || negative) j[words[i]] = std::stoll(v);
        else j[words[i]] = v;
    }
    return j;
}

int64_t ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The whole state a page shows; with game.mutex held.
json state_json(const BoardConfig& config, const Game& game) {
    json moves = json::array();
    for (const PlayedMove& m : game.moves) {
        json move{{"x", m.point.x}, {"y", m.point.y}, {"by", m.by}, {"ms", m.ms}};
        if (m.engine_index >= 0) move["engine"] = m.engine_index;
        moves.push_back(move);
    }
    json five = json::array();
    for (const match::Point p : game.five) five.push_back(json::array({p.x, p.y}));
    json info = json::array();
    for (const EngineInfoLog& log : game.info) {
        json lines = json::array();
        for (const std::string& line : log.lines) lines.push_back(message_json(line));
        json side{{"lines", lines}, {"previous", log.previous}};
        if (log.engine_index >= 0) side["name"] = config.engines[static_cast<size_t>(log.engine_index)].name;
        info.push_back(side);
    }
    json thinking = nullptr;
    if (game.thinking >= 0)
        thinking = json{{"side", game.thinking},
                        {"name", config.engines[static_cast<size_t>(game.thinking_engine)].name},
                        {"elapsed_ms", ms_since(game.thinking_since)}};
    return json{{"id", game.id},
                {"version", game.version},
                {"size", game.size},
                {"players", json::array({player_json(config, game.players[0]), player_json(config, game.players[1])})},
                {"moves", moves},
                {"to_move", game.moves.size() % 2},
                {"over", game.over},
                {"winner", game.winner},
                {"reason", game.reason},
                {"result", game.result_text},
                {"five", five},
                {"thinking", thinking},
                {"used_ms", json::array({game.used_ms[0], game.used_ms[1]})},
                {"info", info},
                {"notice", game.notice}};
}

// Keeps the first n moves; with game.mutex held.
void cut_game(Game& game, size_t n) {
    game.moves.resize(std::min(n, game.moves.size()));
    game.board = match::empty_board(game.size);
    game.used_ms[0] = game.used_ms[1] = 0;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        match::place_stone(game.board, game.moves[i].point);
        game.used_ms[i % 2] += game.moves[i].ms;
    }
    settle_result(game);
    game.notice.clear();
    game.move_now.reset();
}

// Whether the first n moves make a finished game (a five on the last, or a full board).
bool over_after(const Game& game, size_t n) {
    if (n == game.moves.size()) return game.over;
    match::MatchBoard board = match::empty_board(game.size);
    for (size_t i = 0; i < n; ++i) match::place_stone(board, game.moves[i].point);
    return n > 0 && (!match::five_through(board, game.moves[n - 1].point).empty() || match::board_full(board));
}

void changed(Game& game) {
    ++game.version;
    game.wake.notify_all();
}

HttpReply state_reply(const Registry& registry, const Game& game, int status = 200) {
    return json_reply(status, state_json(registry.config, game));
}

// "at": how many moves the page shows; a move played while stepped back cuts the game there.
std::string at_field(const json& body, const Game& game, size_t& at) {
    int value = static_cast<int>(game.moves.size());
    const std::string why = int_field(body, "at", 0, static_cast<int64_t>(game.moves.size()), value, false);
    at = static_cast<size_t>(value);
    return why;
}

HttpReply create_game(Registry& registry, const json& body) {
    const BoardConfig& config = registry.config;
    auto game = std::make_shared<Game>();
    if (const std::string why = int_field(body, "size", 6, 30, game->size, false); !why.empty()) return error(400, why);
    const auto players = body.find("players");
    if (players == body.end() || !players->is_array() || players->size() != 2)
        return error(400, "field \"players\" must be an array of two players, Black first");
    for (int side = 0; side < 2; ++side)
        if (const std::string why = parse_player(config, (*players)[side], game->players[side]); !why.empty())
            return error(400, std::string(side_name(side)) + ": " + why);
    game->board = match::empty_board(game->size);
    if (const auto sgf = body.find("sgf"); sgf != body.end()) {
        if (!sgf->is_string()) return error(400, "field \"sgf\" must be a string");
        std::vector<sgf::GameRecord> records;
        std::string why;
        if (!sgf::read_games(sgf->get<std::string>(), records, why)) return error(400, "the SGF record: " + why);
        const sgf::GameRecord& record = records.front();
        game->size = record.size;
        game->board = match::empty_board(record.size);
        for (size_t i = 0; i < record.moves.size(); ++i) {
            if (i > 0 && match::makes_five(game->board, record.moves[i - 1].point))
                return error(400, "the SGF record goes on after a five at move " + std::to_string(i));
            match::place_stone(game->board, record.moves[i].point);
            game->moves.push_back(PlayedMove{record.moves[i].point, "record", -1, 0});
        }
    }
    game->id = new_game_id();
    if (!add_game(registry, game))
        return error(503, std::to_string(config.max_games) +
                              " games are open already, one per tab: close a tab (its game ends), or wait until a "
                              "closed tab's game is abandoned");
    std::lock_guard lock(game->mutex);
    return state_reply(registry, *game, 201);
}

HttpReply play_move(Registry& registry, Game& game, const json& body) {
    int x = 0, y = 0;
    std::lock_guard lock(game.mutex);
    game.last_seen = Clock::now();
    const int high = game.size - 1;
    if (std::string why = int_field(body, "x", 0, high, x, true); !why.empty()) return error(400, why);
    if (std::string why = int_field(body, "y", 0, high, y, true); !why.empty()) return error(400, why);
    size_t at = 0;
    if (std::string why = at_field(body, game, at); !why.empty()) return error(400, why);
    if (over_after(game, at))
        return error(409, "the game is over" + (at == game.moves.size() ? ": " + game.result_text : std::string()));
    const int side = static_cast<int>(at % 2);
    if (game.players[side].engine)
        return error(409,
                     std::string("it is ") + side_name(side) + "'s turn, and " + side_name(side) + " is an engine");
    if (game.thinking >= 0)
        return error(409, std::string("wait: ") + side_name(game.thinking) + "'s engine is thinking");
    for (size_t i = 0; i < at; ++i)
        if (game.moves[i].point.x == x && game.moves[i].point.y == y)
            return error(409, "the point " + std::to_string(x) + "," + std::to_string(y) + " is taken");
    cut_game(game, at);
    const int64_t ms = ms_since(game.turn_started);
    match::place_stone(game.board, match::Point{x, y});
    game.moves.push_back(PlayedMove{match::Point{x, y}, "person", -1, ms});
    game.used_ms[side] += ms;
    game.turn_started = Clock::now();
    settle_result(game);
    changed(game);
    return state_reply(registry, game);
}

// Takes back moves up to and including the last one made on a person's side: the person's
// last move and the engine's reply to it. The engine gets the shorter game as RESTART and a
// BOARD block when it next moves.
HttpReply undo(Registry& registry, Game& game) {
    std::lock_guard lock(game.mutex);
    game.last_seen = Clock::now();
    if (game.thinking >= 0)
        return error(409, std::string("wait: ") + side_name(game.thinking) + "'s engine is thinking");
    if (game.players[0].engine && game.players[1].engine)
        return error(409, "undo takes back a person's move, and both players are engines");
    size_t n = game.moves.size();
    while (n > 0 && game.players[(n - 1) % 2].engine) --n;
    if (n == 0) return error(409, "there is no move of a person to take back");
    cut_game(game, n - 1);
    game.turn_started = Clock::now();
    changed(game);
    return state_reply(registry, game);
}

HttpReply move_now(Registry& registry, Game& game, const json& body) {
    const BoardConfig& config = registry.config;
    Player engine{true, 0, 1000};
    if (config.engines.empty()) return error(400, "there is no engine");
    if (std::string why =
            int_field(body, "engine", 0, static_cast<int64_t>(config.engines.size()) - 1, engine.engine_index, true);
        !why.empty())
        return error(400, why);
    if (std::string why = int_field(body, "turn_ms", MinTurnMs, MaxTurnMs, engine.turn_ms, false); !why.empty())
        return error(400, why);
    std::lock_guard lock(game.mutex);
    game.last_seen = Clock::now();
    size_t at = 0;
    if (std::string why = at_field(body, game, at); !why.empty()) return error(400, why);
    if (game.thinking >= 0)
        return error(409, std::string("wait: ") + side_name(game.thinking) + "'s engine is thinking");
    if (over_after(game, at)) return error(409, "the game is over");
    cut_game(game, at);
    game.move_now = engine;
    game.turn_started = Clock::now();
    changed(game);
    return state_reply(registry, game, 202);
}

HttpReply game_state(Registry& registry, Game& game, const HttpRequest& request) {
    uint64_t since = 0;
    bool has_since = false;
    if (const auto it = request.query.find("since"); it != request.query.end()) {
        const std::string& v = it->second;
        if (v.empty() || v.size() > 18 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return error(400, "\"since\" must be a version number");
        since = std::stoull(v);
        has_since = true;
    }
    std::lock_guard lock(game.mutex);
    game.last_seen = Clock::now();
    if (has_since && since == game.version)
        return json_reply(200, json{{"id", game.id}, {"version", game.version}, {"unchanged", true}});
    return state_reply(registry, game);
}

HttpReply game_sgf(Registry& registry, Game& game) {
    const BoardConfig& config = registry.config;
    std::lock_guard lock(game.mutex);
    game.last_seen = Clock::now();
    sgf::GameRecord record;
    record.size = game.size;
    const auto name = [&](const Player& p) {
        return p.engine ? player_name(config, p) + " (" + std::to_string(p.turn_ms) + " ms a move)" : "person";
    };
    record.black = name(game.players[0]);
    record.white = name(game.players[1]);
    if (game.over) record.result = game.winner == 0 ? "B+" : game.winner == 1 ? "W+" : "0";
    record.result_text = game.result_text;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const PlayedMove& m = game.moves[i];
        sgf::RecordMove move{m.point, false, ""};
        if (m.by == "engine") {
            move.comment = std::to_string(m.ms) + " ms";
            if (!game.players[i % 2].engine)
                move.comment += ", move now by " + config.engines[static_cast<size_t>(m.engine_index)].name;
        }
        record.moves.push_back(move);
    }
    HttpReply reply;
    reply.content_type = "application/x-go-sgf";
    reply.body = sgf::write_game(record);
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"quintet-" + game.id + ".sgf\"");
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

HttpReply engines(const Registry& registry) {
    json list = json::array();
    for (size_t i = 0; i < registry.config.engines.size(); ++i)
        list.push_back(json{{"index", i}, {"name", registry.config.engines[i].name}});
    return json_reply(200, json{{"engines", list},
                                {"turn_ms", json{{"min", MinTurnMs}, {"max", MaxTurnMs}}},
                                {"max_games", registry.config.max_games},
                                {"grace_ms", registry.config.grace_ms}});
}

const char* content_type(const std::string& path) {
    if (path.ends_with(".html")) return "text/html; charset=utf-8";
    if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (path.ends_with(".css")) return "text/css; charset=utf-8";
    if (path.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

std::optional<HttpReply> asset(const std::string& path) {
    const std::string wanted = path == "/" ? "/index.html" : path;
    for (const WebAsset& a : web_assets()) {
        if (wanted != a.path) continue;
        HttpReply reply;
        reply.content_type = content_type(wanted);
        reply.body.assign(reinterpret_cast<const char*>(a.data), a.size);
        reply.headers.emplace_back("Cache-Control", "no-cache");
        return reply;
    }
    return std::nullopt;
}

std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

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
    if (parts[1] != "games" || parts.size() > 4) return error(404, "there is no page " + request.path.substr(0, 100));
    json body;
    if (post)
        if (auto bad = parse_body(request, body)) return *bad;
    if (parts.size() == 2) return post ? create_game(registry, body) : wrong_method("POST");

    const std::shared_ptr<Game> game = find_game(registry, parts[2]);
    const std::string action = parts.size() == 4 ? parts[3] : "";
    static const char* const get_actions[] = {"", "sgf"};
    static const char* const post_actions[] = {"move", "undo", "move-now", "abandon"};
    const bool known_get = std::find(std::begin(get_actions), std::end(get_actions), action) != std::end(get_actions);
    const bool known_post =
        std::find(std::begin(post_actions), std::end(post_actions), action) != std::end(post_actions);
    if (!known_get && !known_post) return error(404, "there is no page " + request.path.substr(0, 100));
    if (known_get && !get) return wrong_method("GET");
    if (known_post && !post) return wrong_method("POST");
    if (!game)
        return error(404, "there is no game " + parts[2].substr(0, 40) + " (it may have ended: start a new one)");
    if (action.empty()) return game_state(registry, *game, request);
    if (action == "sgf") return game_sgf(registry, *game);
    if (action == "move") return play_move(registry, *game, body);
    if (action == "undo") return undo(registry, *game);
    if (action == "move-now") return move_now(registry, *game, body);
    abandon_game(registry, game->id);
    return json_reply(200, json{{"abandoned", game->id}});
}

}  // namespace

std::vector<std::string> served_hosts(const std::string& host, int port) {
    const std::string p = ":" + std::to_string(port);
    std::vector<std::string> hosts;
    if (!is_loopback(host) && !is_wildcard(host))
        hosts.push_back(lower(host.find(':') != std::string::npos ? "[" + host + "]" + p : host + p));
    if (is_loopback(host) || is_wildcard(host)) {
        if (host.rfind("127.", 0) == 0) hosts.push_back(host + p);
        for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
            if (std::find(hosts.begin(), hosts.end(), name + p) == hosts.end()) hosts.push_back(name + p);
    }
    // Browsers leave out the default port.
    if (port == 80) {
        const size_t n = hosts.size();
        for (size_t i = 0; i < n; ++i) hosts.push_back(hosts[i].substr(0, hosts[i].size() - p.size()));
    }
    return hosts;
}

HttpReply handle_request(Registry& registry, const std::vector<std::string>& hosts, const HttpRequest& request) {
    const std::string host = lower(request.host);
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end())
        return error(403, "this board answers only requests addressed to http://" + hosts.front() + "/");
    const bool safe = request.method == "GET" || request.method == "HEAD";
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
