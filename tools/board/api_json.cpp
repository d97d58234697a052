/*
 * Turns requests into checked values and game state into replies. On the way in, parse_body makes
 * a JSON object of the body, then int_field and parse_player read its fields, reporting a problem
 * as text where an empty string means success. On the way out, state_json gathers a game's moves,
 * clock, engine messages and review into one object, and json_reply serializes it. Nothing here
 * takes a lock, so the caller must keep the game from changing while its state is read.
 */
#include "api_json.h"

#include <algorithm>
#include <vector>

namespace quintet::board {

namespace {

// Compact output on one line. Engine messages can hold bytes that are not valid UTF-8; the replace
// handler puts a replacement character there, where the default handler would throw and lose the
// whole reply.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// An empty text is refused explicitly, because all_of is true for an empty range and a lone "-"
// would then pass as a number in message_json.
bool all_digits(std::string_view v) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

json player_json(const BoardConfig& config, const Player& p) {
    if (!p.engine) return json{{"kind", "person"}, {"name", "person"}};
    return json{
        {"kind", "engine"}, {"engine", p.engine_index}, {"name", player_name(config, p)}, {"turn_ms", p.turn_ms}};
}

// What the state tells of the last review; the page fetches the review itself when done.
json review_json(const GameReview& review) {
    // Indexed by the numeric value of ReviewState, so the names must stay in the order of the
    // enum, and a new state needs its entry here.
    static const char* const states[] = {"none", "running", "done", "failed"};
    json j{{"state", states[static_cast<int>(review.state)]}, {"serial", review.serial}, {"moves", review.moves}};
    if (review.state == ReviewState::Failed) j["error"] = review.error;
    return j;
}

}  // namespace

HttpReply json_reply(int status, const json& j) {
    HttpReply reply;
    reply.status = status;
    reply.body = dump(j);
    // A game's state changes between requests, so a stored reply would show an old board.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

HttpReply error(int status, const std::string& text) { return json_reply(status, json{{"error", text}}); }

// The value is written only on success. An absent optional field returns "" and leaves it alone,
// so whatever the caller put there beforehand acts as the default.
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
    // An unsigned number is held against high before it is cast to signed: 18446744073709551615
    // fails there and never becomes -1. This relies on high not being negative, as the cast of
    // high would turn -1 into the largest unsigned value.
    if (!in_range) return range;
    // Narrowing keeps the number only when low and high both fit an int, so callers must pass such
    // bounds.
    value = static_cast<int>(it->get<int64_t>());
    return "";
}

std::optional<HttpReply> parse_body(const HttpRequest& request, json& body) {
    if (request.body.empty()) {
        body = json::object();
        return std::nullopt;
    }
    // With exceptions switched off, a syntax error gives a discarded value, which has to be tested
    // before the type is.
    body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return error(400, "the request body is not valid JSON");
    if (!body.is_object()) return error(400, "the request body must be a JSON object");
    return std::nullopt;
}

// The index is not checked here. It must already lie within config.engines, as parse_player
// ensures for players it accepts.
std::string player_name(const BoardConfig& config, const Player& p) {
    return p.engine ? config.engines[static_cast<size_t>(p.engine_index)].name : "person";
}

// On a refusal p may already be partly changed, so the caller must drop it unless the returned
// text is empty.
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
    // Must come before the range is built: with no engines the upper bound would be -1, which
    // int_field cannot handle.
    if (config.engines.empty()) return "there is no engine";
    std::string why = int_field(j, "engine", 0, static_cast<int64_t>(config.engines.size()) - 1, p.engine_index, true);
    // turn_ms is optional, so without it the player keeps the time p came in with.
    if (why.empty()) why = int_field(j, "turn_ms", MinTurnMs, MaxTurnMs, p.turn_ms, false);
    return why;
}

// Words are taken in pairs, name then value: "depth 5 best 7,7" gives depth as the number 5 and
// best as the string "7,7", since the comma is no digit. A last word without a partner appears
// only in the whole text, and a repeated name keeps its last value.
json message_json(const std::string& text) {
    json j = json::object();
    j["text"] = text;
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        // Two spaces in a row give an empty stretch, which is skipped so that the pairs do not
        // shift.
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        const std::string& v = words[i + 1];
        const bool number =
            v.size() < 16 && (all_digits(v) || (v[0] == '-' && all_digits(std::string_view(v).substr(1))));
        // At most 15 characters get this far as a number, so stoll cannot overflow. Longer digit
        // strings stay strings.
        if (number) j[words[i]] = std::stoll(v);
        else j[words[i]] = v;
    }
    return j;
}

json state_json(const BoardConfig& config, const Game& game) {
    const MoveTree& tree = game.tree;
    const auto move_json = [](size_t id, const PlayedMove& m) {
        json move{{"id", id}, {"x", m.point.x}, {"y", m.point.y}, {"by", m.by}, {"ms", m.ms}};
        if (m.engine_index >= 0) move["engine"] = m.engine_index;
        return move;
    };
    // Created as an array explicitly: a default json value is null, and a game without moves must
    // give [] instead.
    json moves = json::array();
    // Marks the nodes of the current line, so that the pass below can pick out the rest of the
    // tree. A node's id is its index in tree.nodes, which lets a variation name its parent by
    // number.
    std::vector<bool> on_line(tree.nodes.size(), false);
    for (const size_t n : tree.line) {
        moves.push_back(move_json(n, tree.nodes[n].move));
        on_line[n] = true;
    }
    json variations = json::array();
    // Node 0 is left out, so a variation from the start of the game has parent 0, an id that no
    // listed move carries.
    for (size_t n = 1; n < tree.nodes.size(); ++n) {
        if (on_line[n]) continue;
        json move = move_json(n, tree.nodes[n].move);
        move["parent"] = tree.nodes[n].parent;
        variations.push_back(move);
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
    // The clock: each side's time left before the turn in progress, and how long that turn
    // (the running side's) has taken so far.
    json clock = nullptr;
    if (game.clock_ms > 0) {
        // The side to move follows from the parity of the move count: after 6 moves side 0 runs,
        // after 7 side 1. A finished game has no running side, and its elapsed time stays 0.
        const int running = game.over ? -1 : static_cast<int>(move_count(game) % 2);
        const int64_t elapsed = running < 0                ? 0
                                : game.thinking == running ? ms_since(game.thinking_since)
                                                           : ms_since(game.turn_started);
        clock = json{{"total_ms", game.clock_ms},
                     {"left_ms", json::array({clock_left(game, 0), clock_left(game, 1)})},
                     {"running", running},
                     {"elapsed_ms", elapsed}};
    }
    return json{{"id", game.id},
                {"version", game.version},
                {"size", game.size},
                {"rule", game.rule},
                {"players", json::array({player_json(config, game.players[0]), player_json(config, game.players[1])})},
                {"record_players", json::array({game.record_players[0], game.record_players[1]})},
                {"moves", moves},
                {"variations", variations},
                {"to_move", move_count(game) % 2},
                {"over", game.over},
                {"winner", game.winner},
                {"reason", game.reason},
                {"result", game.result_text},
                {"five", five},
                {"thinking", thinking},
                {"used_ms", json::array({game.used_ms[0], game.used_ms[1]})},
                {"clock", clock},
                {"info", info},
                {"notice", game.notice},
                {"review", review_json(game.review)}};
}

}  // namespace quintet::board
