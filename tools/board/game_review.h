#pragma once
// Reviews of a board game: the review tool runs as a child process on the game's record,
// one review at a time per game and a few at a time in all, each bounded in time; its
// JSON is cut down to what the page shows (the score graph and the marked moves).
#include <memory>
#include <string>

#include "api_json.h"

namespace quintet::board {

// POST /api/games/{id}/review {version}: reviews the game as the page shows it.
HttpReply start_review(Registry& registry, const std::shared_ptr<Game>& game, const json& body);
// GET /api/games/{id}/review: the last review, once done.
HttpReply review_reply(Registry& registry, Game& game);

// The page's reading of the review tool's --json document for one game: per position the
// proven winner and the engine's score for Black; per move its marks, the forcing line of a
// marked move and the engine's choice. Empty, with a reason, when the document is not one.
std::optional<json> page_review(const json& document, std::string& error);

}  // namespace quintet::board
