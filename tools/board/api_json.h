#pragma once
// What the board's requests share about JSON: replies, the checked reading of a body's
// fields, and a game's state as the page reads it.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "board_api.h"
#include "game_registry.h"

namespace quintet::board {

using nlohmann::json;

HttpReply json_reply(int status, const json& j);
HttpReply error(int status, const std::string& text);

// An integer field in [low, high]; an absent one is an error only when required. Empty
// when fine, else the reason.
std::string int_field(const json& body, const char* name, int64_t low, int64_t high, int& value, bool required);

// The body as a JSON object; an empty body counts as {}. A refusal when it is not one.
std::optional<HttpReply> parse_body(const HttpRequest& request, json& body);

std::string player_name(const BoardConfig& config, const Player& p);
// A player of a new game from the page's {"kind": "person"} or {"kind": "engine", ...}.
std::string parse_player(const BoardConfig& config, const json& j, Player& p);

// An engine's MESSAGE line ("depth 5 score 12 best 7,7 ...") as an object of its words,
// numbers as numbers; the whole text is kept as "text".
json message_json(const std::string& text);

// The whole state a page shows; with game.mutex held.
json state_json(const BoardConfig& config, const Game& game);

}  // namespace quintet::board
