#pragma once
// The review as JSON: the records the workers send back, and the document --json prints.
#include <nlohmann/json.hpp>

#include "review_run.h"

namespace quintet::review {

nlohmann::json facts_json(const PositionFacts& facts);
PositionFacts facts_from_json(const nlohmann::json& j);
nlohmann::json checks_json(const MoveChecks& checks);
MoveChecks checks_from_json(const nlohmann::json& j);

// The whole review of every game (its shape is described in tools/review/README.md).
nlohmann::json review_document(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews,
                               const ReviewOptions& options);

}  // namespace quintet::review
