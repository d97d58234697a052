#pragma once
// The requests about games, once routing and access have been checked: each one validates
// its body against the game as it is now and changes the game only when all of it is good.
#include <string>

#include "api_json.h"
#include "sgf.h"

namespace quintet::board {

// A refusal of a request made from a view older than the game's last change to the play
// (its "version" is older than that), or none; with game.mutex held.
std::optional<HttpReply> stale_view(const Game& game, const json& body);
// The game as a record (the SGF download, and what a review reads); with game.mutex held.
sgf::GameRecord game_record(const BoardConfig& config, const Game& game);

// POST /api/games: {size, players, clock_ms?, sgf?, opening?, replaces?}. A game named by
// "replaces" (the page's current one) is abandoned only once the new game exists.
HttpReply create_game(Registry& registry, const json& body);
// POST /api/games/{id}/move: {x, y, version, at?}; "at" is the node of the game's tree the
// move is played on (the head when absent).
HttpReply play_move(Registry& registry, Game& game, const json& body);
// POST /api/games/{id}/undo: {version}.
HttpReply undo(Registry& registry, Game& game, const json& body);
// POST /api/games/{id}/redo: {to, version}: the game goes on from the node `to`, after the head.
HttpReply redo(Registry& registry, Game& game, const json& body);
// POST /api/games/{id}/move-now: {engine, turn_ms?, version, at?}. While an engine thinks at
// the head: it plays its best move so far.
HttpReply move_now(Registry& registry, Game& game, const json& body);
// POST /api/games/{id}/resign: {side, version}.
HttpReply resign(Registry& registry, Game& game, const json& body);
// POST /api/games/{id}/leave: the page is going (closed, or reloading); the game ends
// after a short grace unless the page comes back.
HttpReply leave(Registry& registry, Game& game);
// GET /api/games/{id}?since=V.
HttpReply game_state(Registry& registry, Game& game, const HttpRequest& request);
// GET /api/games/{id}/sgf.
HttpReply game_sgf(Registry& registry, Game& game);
// GET /api/engines.
HttpReply engines(const Registry& registry);

}  // namespace quintet::board
