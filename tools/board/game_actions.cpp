#include "game_actions.h"

#include "solve_request.h"

#include <algorithm>
#include <mutex>
#include <random>

#include "openings.h"
#include "sgf.h"

namespace quintet::board {
namespace {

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
    // A review of moves that are gone says nothing about the game any more. (One that is
    // running is dropped when it ends.)
    if (game.review.state != ReviewState::Running && !review_holds(game)) drop_review(game);
}

// Whether the first n moves make a finished game (a five on the last, or a full board).
bool over_after(const Game& game, size_t n) {
    if (n == game.moves.size()) return game.over;
    match::MatchBoard board = match::empty_board(game.size);
    for (size_t i = 0; i < n; ++i) match::place_stone(board, game.moves[i].point);
    return n > 0 && (!match::five_through(board, game.moves[n - 1].point).empty() || match::board_full(board));
}

// A change the page must see; an engine to move is shown thinking from this reply on.
void changed(const BoardConfig& config, Game& game) {
    mark_thinking(config, game);
    ++game.version;
    game.wake.notify_all();
}

HttpReply state_reply(const Registry& registry, const Game& game, int status = 200) {
    return json_reply(status, state_json(registry.config, game));
}

}  // namespace

// "version": the version of the game the page's request was made from. A request made
// from an older view is refused: the page shows the game again first.
std::optional<HttpReply> stale_view(const Game& game, const json& body) {
    const auto it = body.find("version");
    if (it == body.end()) return error(400, "missing field \"version\" (the version of the game shown)");
    if (!it->is_number_unsigned()) return error(400, "field \"version\" must be a version number");
    if (it->get<uint64_t>() == game.version) return std::nullopt;
    HttpReply reply = json_reply(409, json{{"error", "the game has changed since the view this came from: look again"},
                                           {"stale", true},
                                           {"version", game.version}});
    return reply;
}

namespace {

// "at": how many moves the page shows; a move played while stepped back cuts the game there.
std::string at_field(const json& body, const Game& game, size_t& at) {
    int value = static_cast<int>(game.moves.size());
    const std::string why = int_field(body, "at", 0, static_cast<int64_t>(game.moves.size()), value, false);
    at = static_cast<size_t>(value);
    return why;
}

std::optional<HttpReply> busy(const Game& game) {
    if (game.thinking < 0) return std::nullopt;
    return error(409, std::string("wait: ") + side_name(game.thinking) + "'s engine is thinking");
}

// The moves of an SGF record; a refusal when it does not make a game.
std::optional<HttpReply> record_moves(const json& sgf, Game& game) {
    if (!sgf.is_string()) return error(400, "field \"sgf\" must be a string");
    std::vector<sgf::GameRecord> records;
    std::string why;
    if (!sgf::read_games(sgf.get<std::string>(), records, why)) return error(400, "the SGF record: " + why);
    const sgf::GameRecord& record = records.front();
    game.size = record.size;
    game.board = match::empty_board(record.size);
    for (size_t i = 0; i < record.moves.size(); ++i) {
        if (i > 0 && match::makes_five(game.board, record.moves[i - 1].point))
            return error(400, "the SGF record goes on after a five at move " + std::to_string(i));
        match::place_stone(game.board, record.moves[i].point);
        game.moves.push_back(PlayedMove{record.moves[i].point, "record", -1, 0});
    }
    return std::nullopt;
}

// One of the built-in openings, drawn at random, centred on the game's board.
std::optional<HttpReply> random_opening(Game& game) {
    std::vector<selfplay::Opening> openings;
    std::string why;
    if (!selfplay::parse_openings(selfplay::builtin_openings_15(), game.size, openings, why))
        return error(400, "the built-in openings do not fit a board of " + std::to_string(game.size) + " x " +
                              std::to_string(game.size));
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    size_t pick;
    {
        std::lock_guard lock(mutex);
        pick = std::uniform_int_distribution<size_t>(0, openings.size() - 1)(random);
    }
    for (const match::Point p : openings[pick]) {
        match::place_stone(game.board, p);
        game.moves.push_back(PlayedMove{p, "opening", -1, 0});
    }
    return std::nullopt;
}

}  // namespace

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
    std::string replaces;
    if (const auto it = body.find("replaces"); it != body.end()) {
        if (!it->is_string() || it->get<std::string>().size() > 64)
            return error(400, "field \"replaces\" must be a game id");
        replaces = it->get<std::string>();
    }
    std::string opening = "none";
    if (const auto it = body.find("opening"); it != body.end()) {
        if (!it->is_string() || (*it != "none" && *it != "random"))
            return error(400, "field \"opening\" must be \"none\" or \"random\"");
        opening = it->get<std::string>();
    }
    game->board = match::empty_board(game->size);
    if (const auto sgf = body.find("sgf"); sgf != body.end()) {
        if (opening != "none") return error(400, "an SGF record brings its own moves: choose no opening");
        if (auto refused = record_moves(*sgf, *game)) return *refused;
    } else if (opening == "random") {
        if (auto refused = random_opening(*game)) return *refused;
    }
    game->id = new_game_id();
    {
        std::lock_guard lock(game->mutex);
        settle_result(*game);
        mark_thinking(config, *game);
    }
    if (!add_game(registry, game, replaces))
        return error(503, std::to_string(config.max_games) +
                              " games are open already, one per tab: close a tab (its game ends), or wait until a "
                              "closed tab's game is abandoned");
    std::lock_guard lock(game->mutex);
    return state_reply(registry, *game, 201);
}

HttpReply play_move(Registry& registry, Game& game, const json& body) {
    int x = 0, y = 0;
    std::lock_guard lock(game.mutex);
    touch(game);
    const int high = game.size - 1;
    if (std::string why = int_field(body, "x", 0, high, x, true); !why.empty()) return error(400, why);
    if (std::string why = int_field(body, "y", 0, high, y, true); !why.empty()) return error(400, why);
    size_t at = 0;
    if (std::string why = at_field(body, game, at); !why.empty()) return error(400, why);
    if (auto refused = stale_view(game, body)) return *refused;
    if (over_after(game, at))
        return error(409, "the game is over" + (at == game.moves.size() ? ": " + game.result_text : std::string()));
    const int side = static_cast<int>(at % 2);
    if (game.players[side].engine)
        return error(409,
                     std::string("it is ") + side_name(side) + "'s turn, and " + side_name(side) + " is an engine");
    if (auto refused = busy(game)) return *refused;
    for (size_t i = 0; i < at; ++i)
        if (game.moves[i].point.x == x && game.moves[i].point.y == y)
            return error(409, "the point " + std::to_string(x) + "," + std::to_string(y) + " is taken");
    cut_game(game, at);
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - game.turn_started).count();
    match::place_stone(game.board, match::Point{x, y});
    game.moves.push_back(PlayedMove{match::Point{x, y}, "person", -1, ms});
    game.used_ms[side] += ms;
    game.turn_started = Clock::now();
    settle_result(game);
    changed(registry.config, game);
    return state_reply(registry, game);
}

// Takes back moves up to and including the last one made on a person's side: the person's
// last move and the engine's reply to it. The engine gets the shorter game as RESTART and a
// BOARD block when it next moves.
HttpReply undo(Registry& registry, Game& game, const json& body) {
    std::lock_guard lock(game.mutex);
    touch(game);
    if (auto refused = stale_view(game, body)) return *refused;
    if (auto refused = busy(game)) return *refused;
    if (game.players[0].engine && game.players[1].engine)
        return error(409, "undo takes back a person's move, and both players are engines");
    size_t n = game.moves.size();
    while (n > 0 && game.players[(n - 1) % 2].engine) --n;
    if (n == 0) return error(409, "there is no move of a person to take back");
    cut_game(game, n - 1);
    game.turn_started = Clock::now();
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
    size_t at = 0;
    if (std::string why = at_field(body, game, at); !why.empty()) return error(400, why);
    if (auto refused = stale_view(game, body)) return *refused;
    if (auto refused = busy(game)) return *refused;
    if (over_after(game, at)) return error(409, "the game is over");
    cut_game(game, at);
    game.move_now = engine;
    game.turn_started = Clock::now();
    changed(config, game);
    return state_reply(registry, game, 202);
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
    if (has_since && since == game.version)
        return json_reply(200, json{{"id", game.id}, {"version", game.version}, {"unchanged", true}});
    return state_reply(registry, game);
}

sgf::GameRecord game_record(const BoardConfig& config, const Game& game) {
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
        sgf::RecordMove move{m.point, m.by == "opening", m.by == "opening" ? "opening" : ""};
        if (m.by == "engine") {
            move.comment = std::to_string(m.ms) + " ms";
            if (!game.players[i % 2].engine)
                move.comment += ", move now by " + config.engines[static_cast<size_t>(m.engine_index)].name;
        }
        record.moves.push_back(move);
    }
    return record;
}

HttpReply game_sgf(Registry& registry, Game& game) {
    std::lock_guard lock(game.mutex);
    touch(game);
    HttpReply reply;
    reply.content_type = "application/x-go-sgf";
    reply.body = sgf::write_game(game_record(registry.config, game));
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"quintet-" + game.id + ".sgf\"");
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

HttpReply engines(const Registry& registry) {
    json list = json::array();
    for (size_t i = 0; i < registry.config.engines.size(); ++i)
        list.push_back(json{{"index", i}, {"name", registry.config.engines[i].name}});
    return json_reply(200, json{{"engines", list},
                                {"review", !registry.config.review_path.empty()},
                                {"solve", !solve_settings().path.empty()},
                                {"turn_ms", json{{"min", MinTurnMs}, {"max", MaxTurnMs}}},
                                {"max_games", registry.config.max_games},
                                {"grace_ms", registry.config.grace_ms}});
}

}  // namespace quintet::board
