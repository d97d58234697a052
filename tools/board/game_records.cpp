// New games (empty, from a random built-in opening, or from an SGF record with its
// variations) and a game's record, as the SGF download and the review read it.
#include <algorithm>
#include <mutex>
#include <random>

#include "game_actions.h"
#include "openings.h"

namespace quintet::board {
namespace {

// The tree of an SGF record: the main line becomes the game's line, the variations the
// moves off it (both numbered as the record numbers its positions); a refusal when it does
// not make a game.
std::optional<HttpReply> record_moves(const json& sgf, Game& game) {
    if (!sgf.is_string()) return error(400, "field \"sgf\" must be a string");
    std::vector<sgf::GameRecord> records;
    std::string why;
    sgf::ReadOptions options;
    options.variations = true;
    if (!sgf::read_games(sgf.get<std::string>(), records, why, options)) return error(400, "the SGF record: " + why);
    const sgf::GameRecord& record = records.front();
    const size_t count = record.moves.size() + record.variations.size();
    if (count > MaxTreeMoves)
        return error(400, "the SGF record holds " + std::to_string(count) + " moves with its variations, over the " +
                              std::to_string(MaxTreeMoves) + " a game can hold");
    game.size = record.size;
    // The record's rule, when it names one, over the one chosen for the new game.
    if (!record.rule.empty() && !match::rule_from_record(record.rule, game.rule))
        return error(400, "the SGF record's rule RU[" + record.rule.substr(0, 40) +
                              "] is none the board plays: freestyle, standard or renju");
    game.record_players[0] = record.black.substr(0, 200);
    game.record_players[1] = record.white.substr(0, 200);
    const auto played = [](const sgf::RecordMove& m) { return PlayedMove{m.point, m.opening ? "opening" : "record"}; };
    for (size_t i = 0; i < record.moves.size(); ++i) game.tree.nodes.push_back(MoveNode{played(record.moves[i]), i});
    for (const sgf::RecordVariation& v : record.variations)
        game.tree.nodes.push_back(MoveNode{played(v.move), v.parent});
    // No move after the game ended, on any line: a win under the rule, or Black's stone on a
    // forbidden point. Each position is judged once, however many moves are tried on it.
    std::vector<bool> judged(game.tree.nodes.size(), false);
    for (size_t n = 1; n < game.tree.nodes.size(); ++n) {
        const size_t parent = game.tree.nodes[n].parent;
        if (parent == 0 || judged[parent]) continue;
        judged[parent] = true;
        const match::Outcome outcome = match::judge_last_stone(board_at(game.tree, parent, game.size), game.rule);
        if (outcome.over)
            return error(400, std::string("the SGF record goes on after ") +
                                  (outcome.forbidden != Forbidden::None ? "a forbidden point" : "a five") +
                                  " at move " + std::to_string(path_to(game.tree, parent).size()));
    }
    go_to(game, record.moves.size());
    return std::nullopt;
}

// One of the built-in openings of the game's rule, drawn at random, centred on the game's board
// and turned or mirrored by one of the board's eight symmetries, so that two draws of it differ too.
std::optional<HttpReply> random_opening(Game& game) {
    std::vector<selfplay::Opening> openings;
    std::string why;
    if (!selfplay::parse_openings(selfplay::builtin_openings_15(game.rule), game.size, openings, why, game.rule))
        return error(400, "the built-in openings do not fit a board of " + std::to_string(game.size) + " x " +
                              std::to_string(game.size));
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    size_t pick;
    {
        std::lock_guard lock(mutex);
        pick = std::uniform_int_distribution<size_t>(0, 8 * openings.size() - 1)(random);
    }
    const size_t symmetry = pick % 8;
    for (match::Point p : openings[pick / 8]) {
        if (symmetry & 1) p.x = game.size - 1 - p.x;
        if (symmetry & 2) p.y = game.size - 1 - p.y;
        if (symmetry & 4) std::swap(p.x, p.y);
        match::place_stone(game.board, p);
        play_at_head(game.tree, PlayedMove{p, "opening"});
    }
    return std::nullopt;
}

std::string player_text(const BoardConfig& config, const Player& p) {
    return p.engine ? player_name(config, p) + " (" + std::to_string(p.turn_ms) + " ms a move)" : "person";
}

// A side's name in the record: its player's, or, in a game loaded from a record that named
// other players, the record's, followed by the player's once the side has played on.
std::string record_name(const BoardConfig& config, const Game& game, int side) {
    const std::string player = player_text(config, game.players[side]);
    if (game.record_players[side].empty() || game.record_players[side] == player) return player;
    for (size_t i = static_cast<size_t>(side); i < move_count(game); i += 2) {
        const std::string& by = line_move(game.tree, i).by;
        if (by == "person" || by == "engine") return game.record_players[side] + ", then " + player;
    }
    return game.record_players[side];
}

// "R" a resignation, "T" a clock run out, "F" a forbidden point or an engine's failure, "" a
// five or a full board.
const char* result_reason(const std::string& reason) {
    if (reason == "resign") return "R";
    if (reason == "time") return "T";
    if (reason == "five" || reason == "full") return "";
    return "F";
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
    int clock_ms = 0;
    if (const std::string why = int_field(body, "clock_ms", 0, MaxClockMs, clock_ms, false);
        !why.empty() || (clock_ms > 0 && clock_ms < MinClockMs))
        return error(400, "field \"clock_ms\" must be 0 (no clock) or " + std::to_string(MinClockMs) + " to " +
                              std::to_string(MaxClockMs));
    game->clock_ms = clock_ms;
    std::string replaces;
    if (const auto it = body.find("replaces"); it != body.end()) {
        if (!it->is_string() || it->get<std::string>().size() > 64)
            return error(400, "field \"replaces\" must be a game id");
        replaces = it->get<std::string>();
    }
    if (const auto it = body.find("rule"); it != body.end())
        if (!it->is_string() || !rule_from_name(it->get<std::string>(), game->rule))
            return error(400, "field \"rule\" must be \"freestyle\", \"standard\" or \"renju\"");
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
    // The reply is the game as it starts, made before its worker runs: an engine to move is
    // shown thinking in it even when its answer comes at once.
    json reply;
    {
        std::lock_guard lock(game->mutex);
        game->turn_started = Clock::now();  // the clocks in the reply start now, as the game's do
        settle_result(*game);
        mark_thinking(config, *game);
        reply = state_json(config, *game);
    }
    if (!add_game(registry, game, replaces))
        return error(503, std::to_string(config.max_games) +
                              " games are open already, one per tab: close a tab (its game ends), or wait until a "
                              "closed tab's game is abandoned");
    return json_reply(201, reply);
}

sgf::GameRecord game_record(const BoardConfig& config, const Game& game) {
    sgf::GameRecord record;
    record.size = game.size;
    record.rule = rule_name(game.rule);
    record.clock_ms = game.clock_ms;
    record.black = record_name(config, game, 0);
    record.white = record_name(config, game, 1);
    if (game.over)
        record.result = std::string(game.winner == 0   ? "B+"
                                    : game.winner == 1 ? "W+"
                                                       : "0") +
                        (game.winner >= 0 ? result_reason(game.reason) : "");
    record.result_text = game.result_text;
    const MoveTree& tree = game.tree;
    const auto record_move = [&](const PlayedMove& m, size_t side) {
        sgf::RecordMove move{m.point, m.by == "opening", m.by == "opening" ? "opening" : ""};
        if (m.by == "engine") {
            move.comment = std::to_string(m.ms) + " ms";
            if (!game.players[side].engine)
                move.comment += ", move now by " + config.engines[static_cast<size_t>(m.engine_index)].name;
        }
        return move;
    };
    // The record's position of each node: the line's first, then the variations' in the
    // order they were played (a parent before its children).
    std::vector<size_t> position(tree.nodes.size(), 0), stones(tree.nodes.size(), 0);
    for (size_t i = 0; i < tree.line.size(); ++i) {
        position[tree.line[i]] = i + 1;
        record.moves.push_back(record_move(line_move(tree, i), i % 2));
    }
    for (size_t n = 1; n < tree.nodes.size(); ++n) {
        const MoveNode& node = tree.nodes[n];
        stones[n] = stones[node.parent] + 1;
        if (position[n] != 0) continue;
        record.variations.push_back(
            sgf::RecordVariation{record_move(node.move, (stones[n] - 1) % 2), position[node.parent]});
        position[n] = tree.line.size() + record.variations.size();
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

}  // namespace quintet::board
