/*
 * Turns a solve's answer into a JSON document, rebuilds the answer from such a document, and words
 * it as short text. The proof tree is written and read by two recursive functions that mirror each
 * other: an attack holds its defences, and each defence holds the attack that answers it. The JSON
 * and the text both take their main line from the same function, which derives it from the proof
 * trees. Reading checks the shape of the document and the kind words, not the game: whether a move
 * is on the board or a proof holds is not tested here.
 */
#include "proof_json.h"

#include <algorithm>

namespace quintet::solver {
namespace {

using nlohmann::json;

// The kinds are fixed words: a proof read back points at the same ones.
const char* const AttackKinds[] = {"five", "four", "double", "three", "block"};
// A defence's kind must be one of these to be read back, so a new word on the writing side has to
// be added here too, or attack_from_json refuses the proof.
const char* const DefenceKinds[] = {"block", "four", "any"};

// Gives back the table's own pointer and not one into `w`, so the result stays valid after the
// parsed string is gone. Null means the word is not in the table.
template <size_t N>
const char* known_word(const char* const (&words)[N], const std::string& w) {
    for (const char* k : words)
        if (w == k) return k;
    return nullptr;
}

// The object and key tests come before the lookups because operator[] on a const json must not be
// given a missing key. On failure x and y keep their old values.
bool read_point(const json& j, int& x, int& y, std::string& error) {
    if (!j.is_object() || !j.contains("x") || !j.contains("y") || !j["x"].is_number_integer() ||
        !j["y"].is_number_integer()) {
        error = "a move without whole-number x and y";
        return false;
    }
    x = j["x"].get<int>();
    y = j["y"].get<int>();
    return true;
}

// A step gets "covers" only when it stands for other moves as well, so a reader must take a
// missing key as none.
json line_json(const std::vector<LineMove>& line) {
    json out = json::array();
    for (const LineMove& m : line) {
        json step{{"x", m.x}, {"y", m.y}, {"colour", colour_letter(m.colour)}};
        if (!m.covers.empty()) {
            step["covers"] = json::array();
            for (const auto& [x, y] : m.covers) step["covers"].push_back(json{{"x", x}, {"y", y}});
        }
        out.push_back(step);
    }
    return out;
}

}  // namespace

const char* colour_letter(int colour) { return colour == 1 ? "B" : "W"; }

// Recurses through each defence's answer. A move with no defences, such as the final five, gets no
// "defences" key, which attack_from_json reads as an empty list.
json attack_json(const Attack& a) {
    json j{{"x", a.x}, {"y", a.y}, {"kind", a.kind}};
    if (!a.defences.empty()) {
        json d = json::array();
        for (const Defence& r : a.defences)
            d.push_back(json{{"x", r.x}, {"y", r.y}, {"kind", r.kind}, {"answer", attack_json(r.answer)}});
        j["defences"] = d;
    }
    return j;
}

// Clears `a` first, then fills it from the top down. A failure deep in the tree is passed up with
// its reason, leaving `a` partly filled, so use it only when this returns true.
bool attack_from_json(const json& j, Attack& a, std::string& error) {
    a = Attack{};
    if (!read_point(j, a.x, a.y, error)) return false;
    const char* kind =
        j.contains("kind") && j["kind"].is_string() ? known_word(AttackKinds, j["kind"].get<std::string>()) : nullptr;
    if (kind == nullptr) {
        error = "an attacker's move without a known kind";
        return false;
    }
    a.kind = kind;
    if (!j.contains("defences")) return true;
    if (!j["defences"].is_array()) {
        error = "defences that are not a list";
        return false;
    }
    for (const json& r : j["defences"]) {
        Defence d;
        if (!read_point(r, d.x, d.y, error)) return false;
        const char* dk = r.contains("kind") && r["kind"].is_string()
                             ? known_word(DefenceKinds, r["kind"].get<std::string>())
                             : nullptr;
        // A defence without an answer would leave a branch of the proof open, so the whole tree is
        // refused.
        if (dk == nullptr || !r.contains("answer")) {
            error = "a defence without a known kind or an answer";
            return false;
        }
        d.kind = dk;
        if (!attack_from_json(r["answer"], d.answer, error)) return false;
        a.defences.push_back(std::move(d));
    }
    return true;
}

std::vector<LineMove> result_line(const SolveResult& r) {
    if (r.verdict == Verdict::Win) return main_line(r.win, r.to_move);
    if (r.verdict != Verdict::Loss) return {};
    // The reply that holds out longest; the moves not listed are answered by the win after a pass.
    const Refutation* longest = nullptr;
    // The strict comparison keeps the first of equals: with answers of 3, 5 and 5 plies, the
    // second refutation is chosen.
    for (const Refutation& f : r.refutations)
        if (longest == nullptr || proof_plies(f.answer) > proof_plies(longest->answer)) longest = &f;
    // With no refutation listed there is no particular reply to show, so even a loss can have an
    // empty line.
    if (longest == nullptr) return {};
    std::vector<LineMove> line{LineMove{longest->x, longest->y, r.to_move, {}}};
    for (const Refutation& f : r.refutations) line.front().covers.emplace_back(f.x, f.y);
    // Moves the chosen reply to the front of the covered points and keeps the others in their
    // listed order: when the second of three was chosen, the order becomes second, first, third.
    std::stable_partition(line.front().covers.begin(), line.front().covers.end(), [&](const std::pair<int, int>& p) {
        return p.first == longest->x && p.second == longest->y;
    });
    // The answer is played by the opponent of the side to move, hence the changed sign.
    const std::vector<LineMove> rest = main_line(longest->answer, -r.to_move);
    line.insert(line.end(), rest.begin(), rest.end());
    return line;
}

json result_json(const SolvePosition& position, Rule rule, const SolveBudget& budget, const SolveResult& r) {
    // The arms of "winner" are each wrapped in json so that no winner becomes a JSON null. A bare
    // nullptr would turn into a null C string beside the letters.
    json j{{"rule", rule_name(rule)},
           {"size", position.size},
           {"to_move", colour_letter(r.to_move)},
           {"verdict", verdict_name(r.verdict)},
           {"winner", r.verdict == Verdict::Win    ? json(colour_letter(r.to_move))
                      : r.verdict == Verdict::Loss ? json(colour_letter(-r.to_move))
                                                   : json(nullptr)},
           {"plies", r.plies},
           {"shortest", r.shortest},
           {"nodes", r.nodes},
           {"ms", r.ms},
           {"budget", json{{"nodes", budget.nodes}, {"ms", budget.ms}, {"max_plies", budget.max_plies}}},
           {"line", line_json(result_line(r))}};
    if (r.verdict == Verdict::Win) j["proof"] = attack_json(r.win);
    // The win after a pass is written once for all the replies it answers; only replies with an
    // answer of their own are added under "refutations".
    if (r.verdict == Verdict::Loss) {
        j["if_passed"] = attack_json(r.if_passed);
        json refs = json::array();
        for (const Refutation& f : r.refutations)
            refs.push_back(json{{"x", f.x}, {"y", f.y}, {"answer", attack_json(f.answer)}});
        j["refutations"] = refs;
    }
    j["win_search"] = search_end_name(r.win_search);
    j["loss_search"] = search_end_name(r.loss_search);
    if (r.verdict == Verdict::Unknown) {
        j["exhausted"] = r.exhausted;
        j["why"] = r.why;
        j["reply"] = r.has_reply ? json{{"x", r.reply_x}, {"y", r.reply_y}} : json(nullptr);
    }
    return j;
}

// Rebuilds the result from its verdict, numbers and proof trees. The rule, size, budget, winner
// and line are not read, and "plies" is taken as written, not counted from the tree.
bool result_from_json(const json& j, SolveResult& r, std::string& error) {
    r = SolveResult{};
    if (!j.is_object() || !j.contains("verdict") || !j["verdict"].is_string() || !j.contains("to_move")) {
        error = "not a solver result";
        return false;
    }
    const std::string v = j["verdict"].get<std::string>();
    r.verdict = v == "win" ? Verdict::Win : v == "loss" ? Verdict::Loss : Verdict::Unknown;
    // The mapping above sends any unfamiliar word to Unknown, so this test is what tells a real
    // "unknown" from a bad document.
    if (v != "win" && v != "loss" && v != "unknown") {
        error = "an unknown verdict " + v;
        return false;
    }
    r.to_move = j["to_move"] == "W" ? -1 : 1;
    r.plies = j.value("plies", 0);
    r.shortest = j.value("shortest", false);
    r.nodes = j.value("nodes", uint64_t{0});
    r.ms = j.value("ms", int64_t{0});
    if (r.verdict == Verdict::Win) {
        if (!j.contains("proof")) {
            error = "a win without its proof";
            return false;
        }
        if (!attack_from_json(j["proof"], r.win, error)) return false;
    }
    if (r.verdict == Verdict::Loss) {
        if (!j.contains("if_passed") || !attack_from_json(j["if_passed"], r.if_passed, error)) {
            // A reason already set by attack_from_json is more exact and is kept. This relies on
            // `error` coming in empty; old text in it would be kept as well.
            if (error.empty()) error = "a loss without the win after a pass";
            return false;
        }
        if (!j.contains("refutations") || !j["refutations"].is_array()) {
            error = "a loss without its refutations";
            return false;
        }
        for (const json& f : j["refutations"]) {
            Refutation ref;
            if (!read_point(f, ref.x, ref.y, error) || !f.contains("answer") ||
                !attack_from_json(f["answer"], ref.answer, error)) {
                if (error.empty()) error = "a refutation without its answer";
                return false;
            }
            r.refutations.push_back(std::move(ref));
        }
    }
    // A missing or unfamiliar word reads as Cut, so a search counts as finished only where the
    // document says so.
    const auto end_of = [&](const char* name) {
        const std::string w = j.value(name, std::string("cut"));
        return w == "found" ? SearchEnd::Found : w == "none" ? SearchEnd::None : SearchEnd::Cut;
    };
    r.win_search = end_of("win_search");
    r.loss_search = end_of("loss_search");
    if (r.verdict == Verdict::Unknown) {
        r.exhausted = j.value("exhausted", false);
        r.why = j.value("why", std::string());
        // A null or absent reply is accepted and leaves has_reply false, but an object must hold
        // whole-number coordinates or the reading fails.
        if (j.contains("reply") && j["reply"].is_object() && !read_point(j["reply"], r.reply_x, r.reply_y, error))
            return false;
        r.has_reply = j.contains("reply") && j["reply"].is_object();
    }
    return true;
}

std::string result_text(const SolveResult& r) {
    const char* side = r.to_move == 1 ? "Black" : "White";
    const char* other = r.to_move == 1 ? "White" : "Black";
    std::string out;
    if (r.verdict == Verdict::Win) {
        out = std::string(side) + " (to move) wins by force in " + std::to_string(r.plies) + " plies";
    } else if (r.verdict == Verdict::Loss) {
        out = std::string(side) + " (to move) is lost: " + other + " wins by force in at most " +
              std::to_string(r.plies) + " plies whatever " + side + " plays (" + std::to_string(r.refutations.size()) +
              " replies answered one by one, every other by the win after a pass)";
    } else {
        out = "unknown: " + r.why;
    }
    // An unknown verdict has no win whose length could be judged, so this clause is left out for
    // it.
    if (r.verdict != Verdict::Unknown)
        out += r.shortest ? "; no threat sequence wins sooner" : "; a shorter win may exist";
    out += "\n";
    const std::vector<LineMove> line = result_line(r);
    if (!line.empty()) {
        out += "line:";
        for (const LineMove& m : line)
            out += " " + std::string(colour_letter(m.colour)) + " " + std::to_string(m.x) + "," + std::to_string(m.y);
        out += "\n";
    }
    out += std::to_string(r.nodes) + " nodes, " + std::to_string(r.ms) + " ms\n";
    return out;
}

}  // namespace quintet::solver
