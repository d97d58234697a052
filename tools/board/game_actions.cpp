#include "game_actions.h"

#include "solve_request.h"

#include <algorithm>
#include <mutex>

namespace quintet::board {
namespace {

// Whether the position of `node` is a finished game: at the head the game's result (a five,
// a full board, a resignation, a clock run out, an engine's failure), elsewhere a five on
// its last stone or a full board.
bool over_at(const Game& game, size_t node) {
    if (node == tree_head(game.tree)) return game.over;
    if (node == 0) return false;
    const match::MatchBoard board = board_at(game.tree, node, game.size);
    return !match::five_through(board, game.tree.nodes[node].move.point).empty() || match::board_full(board);
}

// A change to the play the page must see; an engine to move is shown thinking from this
// reply on.
void changed(const BoardConfig& config, Game& game) {
    mark_thinking(config, game);
    bump_play(game);
    game.wake.notify_all();
}

HttpReply state_reply(const Registry& registry, const Game& game, int status = 200) {
    return json_reply(status, state_json(registry.config, game));
}

// A node of the game's tree named by `name` ("at": the position a move is made from, the
// head when absent).
std::string node_field(const json& body, const Game& game, const char* name, bool required, size_t& node) {
    int value = static_cast<int>(tree_head(game.tree));
    const std::string why = int_field(body, name, 0, static_cast<int64_t>(game.tree.nodes.size()) - 1, value, required);
    node = static_cast<size_t>(value);
    return why;
}

// A game whose tree holds as many moves as persons may bring into it takes no new line:
// engines play on along the line they have (a board's worth of moves at most).
std::optional<HttpReply> tree_full(const Game& game) {
    if (game.tree.nodes.size() <= MaxTreeMoves) return std::nullopt;
    return error(409, "the game holds " + std::to_string(MaxTreeMoves) +
                          " moves with its variations, as many as it can: start a new game from its record");
}

std::optional<HttpReply> busy(const Game& game) {
    if (game.thinking < 0) return std::nullopt;
    return error(409, std::string("wait: ") + side_name(game.thinking) + "'s engine is thinking");
}

// Move now while an engine thinks: it plays its best move so far, the one its last search
// line names, and starts again on the game when it is next to move.
HttpReply play_best_now(const Registry& registry, Game& game) {
    const EngineInfoLog& log = game.info[game.thinking];
    if (log.previous || log.lines.empty())
        return error(409,
                     std::string(side_name(game.thinking)) + "'s engine has no best move yet: try again in a moment");
    const json line = message_json(log.lines.back());
    match::Point p;
    const std::string best = line.value("best", std::string());
    if (!match::parse_move_reply(best, game.size, p) || !match::is_empty_point(game.board, p))
        return error(409, std::string(side_name(game.thinking)) + "'s engine names no empty point as its best move");
    const int side = game.thinking;
    const int engine = game.thinking_engine;
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - game.thinking_since).count();
    cancel_search(game);
    play_engine_move(game, side, engine, p, ms);
    changed(registry.config, game);
    return state_reply(registry, game);
}

}  // namespace

// "version": the version of the game the page's request was made from. A request made
// from a view older than the last change to the play is refused: the page shows the game
// again first.
std::optional<HttpReply> stale_view(const Game& game, const json& body) {
    const auto it = body.find("version");
    if (it == body.end()) return error(400, "missing field \"version\" (the version of the game shown)");
    if (!it->is_number_unsigned()) return error(400, "field \"version\" must be a version number");
    const uint64_t seen = it->get<uint64_t>();
    if (seen >= game.play_version && seen <= game.version) return std::nullopt;
    HttpReply reply = json_reply(409, json{{"error", "the game has changed since the view this came from: look again"},
                                           {"stale", true},
                                           {"version", game.version}});
    return reply;
}

// A move played while stepped back (or in a variation) starts a variation from there, and
// the line it leaves stays in the tree; an engine's search at the head is dropped for it.
HttpReply play_move(Registry& registry, Game& game, const json& body) {
    int x = 0, y = 0;
    std::lock_guard lock(game.mutex);
    touch(game);
    settle_clock(game);
    const int high = game.size - 1;
    if (std::string why = int_field(body, "x", 0, high, x, true); !why.empty()) return error(400, why);
    if (std::string why = int_field(body, "y", 0, high, y, true); !why.empty()) return error(400, why);
    size_t at = 0;
    if (std::string why = node_field(body, game, "at", false, at); !why.empty()) return error(400, why);
    if (auto refused = stale_view(game, body)) return *refused;
    const bool at_head = at == tree_head(game.tree);
    if (over_at(game, at)) return error(409, "the game is over" + (at_head ? ": " + game.result_text : std::string()));
    const int side = static_cast<int>(path_to(game.tree, at).size() % 2);
    if (game.players[side].engine)
        return error(409,
                     std::string("it is ") + side_name(side) + "'s turn, and " + side_name(side) + " is an engine");
    if (at_head)
        if (auto refused = busy(game)) return *refused;
    const match::Point p{x, y};
    if (!match::is_empty_point(board_at(game.tree, at, game.size), p))
        return error(409, "the point " + match::point_text(p) + " is taken");
    if (child_at(game.tree, at, p) == 0)
        if (auto refused = tree_full(game)) return *refused;
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - game.turn_started).count();
    cancel_search(game);
    go_to(game, at);
    match::place_stone(game.board, p);
    play_at_head(game.tree, PlayedMove{p, "person", -1, ms});
    game.used_ms[side] += ms;
    settle_result(game);
    changed(registry.config, game);
    return state_reply(registry, game);
}

// Takes back moves up to and including the last one made on a person's side: the person's
// last move and the engine's reply to it (or, while the engine thinks about it, the
// person's move, the engine's search dropped). They stay in the tree, for redo. The engine
// gets the shorter game as RESTART and a BOARD block when it next moves.
HttpReply undo(Registry& registry, Game& game, const json& body) {
    std::lock_guard lock(game.mutex);
    touch(game);
    if (auto refused = stale_view(game, body)) return *refused;
    if (game.players[0].engine && game.players[1].engine)
        return error(409, "undo takes back a person's move, and both players are engines");
    size_t n = move_count(game);
    while (n > 0 && game.players[(n - 1) % 2].engine) --n;
    if (n == 0) return error(409, "there is no move of a person to take back");
    cancel_search(game);
    go_to(game, n >= 2 ? game.tree.line[n - 2] : 0);
    changed(registry.config, game);
    return state_reply(registry, game);
}

// Puts back moves taken back: the game goes on from `to`, a move after its position.
HttpReply redo(Registry& registry, Game& game, const json& body) {
    std::lock_guard lock(game.mutex);
    touch(game);
    size_t to = 0;
    if (std::string why = node_field(body, game, "to", true, to); !why.empty()) return error(400, why);
    if (auto refused = stale_view(game, body)) return *refused;
    const size_t head = tree_head(game.tree);
    if (to == head || !is_at_or_below(game.tree, to, head))
        return error(409, "there is no move to put back there: it does not follow the game's last move");
    cancel_search(game);
    go_to(game, to);
    changed(registry.config, game);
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
    touch(game);
    settle_clock(game);
    size_t at = 0;
    if (std::string why = node_field(body, game, "at", false, at); !why.empty()) return error(400, why);
    if (auto refused = stale_view(game, body)) return *refused;
    if (game.thinking >= 0 && at == tree_head(game.tree)) return play_best_now(registry, game);
    if (over_at(game, at)) return error(409, "the game is over");
    if (auto refused = tree_full(game)) return *refused;
    cancel_search(game);
    go_to(game, at);
    game.move_now = engine;
    changed(config, game);
    return state_reply(registry, game, 202);
}

HttpReply resign(Registry& registry, Game& game, const json& body) {
    int side = 0;
    std::lock_guard lock(game.mutex);
    touch(game);
    settle_clock(game);
    if (std::string why = int_field(body, "side", 0, 1, side, true); !why.empty()) return error(400, why);
    if (auto refused = stale_view(game, body)) return *refused;
    if (game.over) return error(409, "the game is over: " + game.result_text);
    cancel_search(game);
    game.move_now.reset();
    end_game(game, 1 - side, "resign", std::string(side_name(1 - side)) + " wins: " + side_name(side) + " resigns");
    changed(registry.config, game);
    return state_reply(registry, game);
}

HttpReply leave(Registry& registry, Game& game) {
    std::lock_guard lock(game.mutex);
    game.last_seen = Clock::now();
    game.left = true;
    return json_reply(200, json{{"left", game.id}, {"ends_in_ms", registry.config.leave_grace_ms}});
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
    touch(game);
    settle_clock(game);
    if (has_since && since == game.version)
        return json_reply(200, json{{"id", game.id}, {"version", game.version}, {"unchanged", true}});
    return state_reply(registry, game);
}

HttpReply engines(const Registry& registry) {
    json list = json::array();
    for (size_t i = 0; i < registry.config.engines.size(); ++i)
        list.push_back(json{{"index", i}, {"name", registry.config.engines[i].name}});
    return json_reply(200, json{{"engines", list},
                                {"review", !registry.config.review_path.empty()},
                                {"solve", !solve_settings().path.empty()},
                                {"turn_ms", json{{"min", MinTurnMs}, {"max", MaxTurnMs}}},
                                {"clock_ms", json{{"min", MinClockMs}, {"max", MaxClockMs}}},
                                {"max_games", registry.config.max_games},
                                {"grace_ms", registry.config.grace_ms}});
}

}  // namespace quintet::board
