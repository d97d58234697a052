/*
 * Turns one JSON message into one JSON reply by running the solver or the review in this process.
 * analyse parses the message and picks the branch, solve_answer or review_answer, which checks its
 * input, runs the work and builds the result document. A refusal at any of these steps travels
 * back as an error object made by failure, so the caller gets a reply in the same form either way.
 * Solve requests share one solver object that lives on between calls.
 */
#include "analysis.h"

#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "game_input.h"
#include "proof_json.h"
#include "review_json.h"
#include "review_run.h"
#include "solve_message.h"
#include "solver.h"

namespace quintet::web {
namespace {

using nlohmann::json;

// Bounds of a review asked for in a message: the record's size, the budgets.
constexpr size_t MaxRecordBytes = 1 << 20;
// The page's proof table: a browser gives a page less memory than a process gets.
constexpr int PageTableMb = 16;

json failure(const std::string& why) { return json{{"error", why}}; }

solver::Solver& the_solver() {
    // Built on the first solve request and kept on the heap, so later requests reuse the same
    // object.
    static const std::unique_ptr<solver::Solver> s = std::make_unique<solver::Solver>();
    return *s;
}

json solve_answer(const json& body) {
    solver::SolveMessage m;
    if (std::string bad = solver::read_solve_message(body, solver::SolveMessageLimits{}, m); !bad.empty())
        return failure(bad);
    Rule rule = Rule::Freestyle;
    rule_from_name(m.rule, rule);
    const solver::SolvePosition position = solver::position_after(m.size, m.moves);
    solver::SolveBudget budget;
    budget.nodes = m.nodes;
    budget.ms = m.ms;
    budget.table_mb = PageTableMb;
    solver::SolveResult result;
    std::string error;
    if (!solver::solve(the_solver(), position, rule, budget, result, error)) return failure(error);
    return solver::result_json(position, rule, budget, result);
}

// A whole-number field in [low, high], or its default when absent: "" when fine, else why.
std::string budget_field(const json& body, const char* name, int64_t low, int64_t high, int64_t& value) {
    const auto it = body.find(name);
    if (it == body.end()) return "";
    // The type test comes first because get would throw on a string; 15.0 is refused too, being
    // stored as a float. An unsigned value too big for int64_t, such as 18446744073709551615,
    // turns into -1 and falls below the low bound.
    if (!it->is_number_integer() || it->get<int64_t>() < low || it->get<int64_t>() > high)
        return std::string("field \"") + name + "\" must be " + std::to_string(low) + " to " + std::to_string(high);
    value = it->get<int64_t>();
    return "";
}

json review_answer(const json& body) {
    if (!body.is_object()) return failure("the review message must be a JSON object");
    const auto record = body.find("record");
    if (record == body.end() || !record->is_string()) return failure("missing field \"record\" (SGF or a move list)");
    if (record->get<std::string>().size() > MaxRecordBytes) return failure("the record is over 1 MiB");
    review::Budgets defaults;
    // All four are int64_t, whatever type the budgets use, so that one loop can check them through
    // pointers; a field that is absent keeps the default set here.
    int64_t size = 15, turn_ms = defaults.turn_ms, nodes = static_cast<int64_t>(defaults.proof_nodes),
            proof_ms = defaults.proof_ms;
    for (const auto& [name, value, low, high] :
         {std::tuple{"size", &size, 6, 30}, std::tuple{"turn_ms", &turn_ms, 1, 5000},
          std::tuple{"proof_nodes", &nodes, 1, 50000000}, std::tuple{"proof_ms", &proof_ms, 1, 20000}})
        if (std::string bad = budget_field(body, name, low, high, *value); !bad.empty()) return failure(bad);
    // The rule of every game, in place of the record's RU, when the message names one.
    std::optional<Rule> rule;
    // A field that is present but null is refused, not treated as absent.
    if (const auto r = body.find("rule"); r != body.end()) {
        Rule named = Rule::Freestyle;
        if (!r->is_string() || !rule_from_name(r->get<std::string>(), named))
            return failure("field \"rule\" must be \"freestyle\", \"standard\" or \"renju\"");
        rule = named;
    }
    std::vector<review::ReviewGame> games;
    std::string error;
    if (!review::read_review_input(record->get<std::string>(), static_cast<int>(size), games, error, rule))
        return failure(error);
    review::ReviewOptions options;
    options.jobs = 1;
    // The narrowing casts lose nothing, since the loop above has bounded each value: turn_ms is at
    // most 5000, for example.
    options.budgets.turn_ms = static_cast<int>(turn_ms);
    options.budgets.proof_nodes = static_cast<uint64_t>(nodes);
    options.budgets.proof_ms = static_cast<int>(proof_ms);
    std::vector<review::GameReview> reviews;
    if (!review::review_games(games, options, reviews, error)) return failure(error);
    return review::review_document(games, reviews, options);
}

}  // namespace

std::string analyse(const std::string& message) {
    // With exceptions turned off, bad JSON gives a discarded value instead of a throw.
    const json j = json::parse(message, nullptr, false);
    json answer;
    if (j.is_discarded() || !j.is_object()) {
        answer = failure("the message is not a JSON object");
    } else if (j.contains("solve")) {
        // Indexing a const json needs the key to exist, hence the contains test first. A message
        // with both keys is only solved.
        answer = solve_answer(j["solve"]);
    } else if (j.contains("review")) {
        answer = review_answer(j["review"]);
    } else {
        answer = failure("the message asks for neither \"solve\" nor \"review\"");
    }
    // Compact output; invalid UTF-8 in a string is replaced, where the default handler would
    // throw.
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace quintet::web
