/*
 * Turns a JSON request into a SolveMessage, or into a sentence saying what is wrong with it, and
 * writes a message's moves back out as text. Reading stops at the first fault, and the empty
 * string means success, so callers must test the returned text before they use the message. The
 * size is read first because the bounds of the moves depend on it; the budget comes last and falls
 * back to the caller's limits.
 */
#include "solve_message.h"

namespace quintet::solver {
namespace {

using nlohmann::json;

// An integer field in [low, high]: "" when fine (or absent and not required), else why.
std::string whole_field(const json& body, const char* name, int64_t low, int64_t high, int64_t& value, bool required) {
    const auto it = body.find(name);
    // An absent optional field leaves value as it was, so the caller sets its default before the
    // call.
    if (it == body.end()) return required ? std::string("missing field \"") + name + "\"" : "";
    if (!it->is_number_integer()) return std::string("field \"") + name + "\" must be an integer";
    // JSON text gives a non-negative integer as unsigned, a negative one as signed.
    const bool in_range = it->is_number_unsigned() ? it->get<uint64_t>() <= static_cast<uint64_t>(high) &&
                                                         static_cast<int64_t>(it->get<uint64_t>()) >= low
                                                   : it->get<int64_t>() >= low && it->get<int64_t>() <= high;
    if (!in_range)
        return std::string("field \"") + name + "\" must be " + std::to_string(low) + " to " + std::to_string(high);
    value = it->get<int64_t>();
    return "";
}

}  // namespace

// On failure out may be partly filled, for example with the size and the moves before the bad one.
std::string read_solve_message(const json& body, const SolveMessageLimits& limits, SolveMessage& out) {
    out = SolveMessage{};
    if (!body.is_object()) return "the message must be a JSON object";
    int64_t size = 15;
    if (std::string bad = whole_field(body, "size", 6, 30, size, true); !bad.empty()) return bad;
    out.size = static_cast<int>(size);
    if (const auto r = body.find("rule"); r != body.end()) {
        if (!r->is_string() || (*r != "freestyle" && *r != "standard" && *r != "renju"))
            return "field \"rule\" must be \"freestyle\", \"standard\" or \"renju\"";
        out.rule = r->get<std::string>();
    }
    const auto it = body.find("moves");
    if (it == body.end()) return "missing field \"moves\"";
    if (!it->is_array()) return "field \"moves\" must be a list of [x, y]";
    // Bounds the loop before it starts: a 15x15 board takes at most 225 moves.
    if (it->size() > static_cast<size_t>(out.size * out.size)) return "more moves than points on the board";
    std::vector<bool> taken(static_cast<size_t>(out.size * out.size), false);
    for (size_t i = 0; i < it->size(); ++i) {
        const json& m = (*it)[i];
        const std::string which = "move " + std::to_string(i + 1);
        if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() || !m[1].is_number_integer())
            return which + " must be [x, y] (two integers)";
        // An unsigned number too large for int64_t turns negative here, so the range test below
        // refuses it as well.
        const int64_t x = m[0].get<int64_t>(), y = m[1].get<int64_t>();
        if (x < 0 || y < 0 || x >= out.size || y >= out.size) return which + " is off the board";
        // The point's index is x * size + y: 7,6 on a board of 15 is 111. The range test above has
        // to come first, or the index could fall outside taken.
        if (taken[static_cast<size_t>(x * out.size + y)]) return which + " is on a stone";
        taken[static_cast<size_t>(x * out.size + y)] = true;
        out.moves.emplace_back(static_cast<int>(x), static_cast<int>(y));
    }
    // These defaults stay in force when the budget, or either of its fields, is left out.
    int64_t nodes = static_cast<int64_t>(limits.default_nodes), ms = limits.default_ms;
    if (const auto b = body.find("budget"); b != body.end()) {
        if (!b->is_object()) return "field \"budget\" must be an object {nodes, ms}";
        if (std::string bad = whole_field(*b, "nodes", 1, static_cast<int64_t>(limits.max_nodes), nodes, false);
            !bad.empty())
            return "budget: " + bad;
        if (std::string bad = whole_field(*b, "ms", 1, limits.max_ms, ms, false); !bad.empty()) return "budget: " + bad;
    }
    out.nodes = static_cast<uint64_t>(nodes);
    out.ms = static_cast<int>(ms);
    return "";
}

// The moves [[7, 7], [8, 6]] become "7,7 8,6"; no moves give an empty string.
std::string move_list(const SolveMessage& m) {
    std::string out;
    for (const auto& [x, y] : m.moves) {
        if (!out.empty()) out += ' ';
        out += std::to_string(x);
        out += ',';
        out += std::to_string(y);
    }
    return out;
}

}  // namespace quintet::solver
