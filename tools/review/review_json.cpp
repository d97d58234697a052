/*
 * Converts review results to JSON in two ways. The facts and checks records make a round trip:
 * facts_json and checks_json write them and the matching from_json functions read them back, so
 * each pair has to agree on its keys and on the words used for proofs and scores. review_document
 * goes one way: it walks games and reviews in step and adds values derived from the facts, such as
 * marks, played scores and explaining lines. Both uses share the small helpers for points, lines,
 * scores and engine views. The readers fetch required keys with at(), so a missing key throws
 * instead of becoming a default.
 */
#include "review_json.h"

#include "search/weights.h"
#include "marks.h"

namespace quintet::review {
namespace {

using nlohmann::json;

// proof_from reads these words back and takes anything but "yes" and "no" as Undecided, so
// changing a word here alone would turn proofs into undecided ones without an error.
const char* proof_text(Proof p) { return p == Proof::Yes ? "yes" : p == Proof::No ? "no" : "undecided"; }
Proof proof_from(const json& j) {
    const std::string s = j.get<std::string>();
    return s == "yes" ? Proof::Yes : s == "no" ? Proof::No : Proof::Undecided;
}

// The "sgf" letters are extra information for whoever reads the JSON; point_from rebuilds the
// point from x and y alone.
json point_json(match::Point p) { return json{{"x", p.x}, {"y", p.y}, {"sgf", sgf_letters(p)}}; }
match::Point point_from(const json& j) { return match::Point{j.at("x").get<int>(), j.at("y").get<int>()}; }

// No point is written as null, so the key is still present and the reader's at() finds it.
json optional_point(const std::optional<match::Point>& p) { return p ? point_json(*p) : json(nullptr); }
std::optional<match::Point> optional_point_from(const json& j) {
    if (j.is_null()) return std::nullopt;
    return point_from(j);
}

// A step is a point object with further keys added to it, which is why line_from can hand the same
// object to point_from. "covers" is left out when there is nothing in it, and line_from then
// leaves the list empty.
json line_json(const ForcingLine& line) {
    json out = json::array();
    for (const LineStep& s : line) {
        json step = point_json(s.point);
        step["colour"] = colour_letter(s.colour);
        if (!s.covers.empty()) {
            step["covers"] = json::array();
            for (const match::Point p : s.covers) step["covers"].push_back(point_json(p));
        }
        out.push_back(step);
    }
    return out;
}

ForcingLine line_from(const json& j) {
    ForcingLine line;
    for (const json& s : j) {
        // "B" becomes 1 and any other colour text becomes -1.
        LineStep step{point_from(s), s.at("colour").get<std::string>() == "B" ? 1 : -1, {}};
        if (s.contains("covers"))
            for (const json& p : s.at("covers")) step.covers.push_back(point_from(p));
        line.push_back(step);
    }
    return line;
}

// A score for the side to move: a number, or "win" / "loss" when the search proved it.
json score_json(int32_t score) {
    // Just these two exact values turn into words; a score one below WinScore is still written as
    // a number and reads back unchanged.
    if (score == WinScore) return "win";
    if (score == LossScore) return "loss";
    return score;
}
int32_t score_from(const json& j) {
    // Any string other than "win" is taken as a loss.
    if (j.is_string()) return j.get<std::string>() == "win" ? WinScore : LossScore;
    return j.get<int32_t>();
}

// Without a search the score is written as null, and "searched" is what tells the reader not to
// interpret it.
json engine_json(const EngineView& e) {
    return json{{"move", optional_point(e.move)},
                {"searched", e.searched},
                {"score", e.searched ? score_json(e.score) : json(nullptr)},
                {"depth", e.depth}};
}

EngineView engine_from(const json& j) {
    EngineView e;
    e.move = optional_point_from(j.at("move"));
    e.searched = j.at("searched").get<bool>();
    // The score is null when nothing was searched, and get<int32_t> on null would throw, so the
    // default score stays in place then.
    if (e.searched) e.score = score_from(j.at("score"));
    e.depth = j.at("depth").get<int>();
    return e;
}

const char* winner_text(int winner) { return winner > 0 ? "B" : winner < 0 ? "W" : nullptr; }
// Zero has to be caught first: winner_text returns a null pointer for it, and a JSON string must
// not be built from that.
json winner_json(int winner) { return winner != 0 ? json(winner_text(winner)) : json(nullptr); }

// k is the number of stones on the board, setup included, so the move that led to position k is at
// index k - 1. With 4 setup stones, k = 7 is move_number 3 and its verdict is verdicts[6].
json position_json(const ReviewGame& game, const GameReview& review, size_t k) {
    const PositionFacts& f = review.facts.positions[k];
    const BlackView view = black_view(game, review, k);
    // The first position of a proven win: the start, or the position after a move so marked.
    int first_of = 0;
    // The first position has no earlier move whose verdict could carry the mark, so it is asked
    // for separately; later positions take it from the move just played.
    if (k == game.setup) first_of = proven_from_the_start(game, review.facts);
    if (k > game.setup && review.verdicts[k - 1].win_proven) first_of = review.verdicts[k - 1].winner;
    json j{{"stones", k},
           {"move_number", k - game.setup},
           {"to_move", colour_letter(k % 2 == 0 ? 1 : -1)},
           {"win", proof_text(f.win)},
           {"lost", proof_text(f.lost)},
           {"engine", engine_json(f.engine)},
           {"proven_winner", winner_json(proven_winner(game, review.facts, k))},
           {"win_proven", winner_json(first_of)},
           {"black_score", view.black_score ? json(*view.black_score) : json(nullptr)},
           {"engine_winner", winner_json(view.engine_winner)}};  // black_view sets it only without a proof
    // From here on keys appear just when they have something to say, unlike in facts_json, where
    // the reader expects them all.
    if (f.win == Proof::Yes || f.lost == Proof::Yes) j["plies"] = f.plies;
    if (!f.win_line.empty()) j["win_line"] = line_json(f.win_line);
    if (!f.lost_line.empty()) j["lost_line"] = line_json(f.lost_line);
    if (f.holds) j["holds"] = point_json(*f.holds);
    if (!f.why.empty()) j["why"] = f.why;
    return j;
}

// i is the move's index in the record, setup stones included. positions[i] is the board before the
// move and positions[i + 1] the board after it.
json move_json(const ReviewGame& game, const GameReview& review, size_t i) {
    const sgf::RecordMove& m = game.record.moves[i];
    const MoveVerdict& v = review.verdicts[i];
    const MoveChecks& c = review.facts.checks[i];
    const EngineView& engine = review.facts.positions[i].engine;
    json marks = json::array();
    if (v.forbidden) marks.push_back("forbidden");
    if (v.misses) marks.push_back("misses");
    if (v.lets_in) marks.push_back("lets_in");
    if (v.win_proven) marks.push_back("win_proven");
    const int mover = i % 2 == 0 ? 1 : -1;
    json j = point_json(m.point);
    // Numbers start at 1 after the setup: with 4 setup stones, index 6 is move 3, the same number
    // that position 7 shows as move_number.
    j["number"] = i + 1 - game.setup;
    j["colour"] = colour_letter(mover);
    j["opening"] = m.opening;
    j["marks"] = marks;
    j["says"] = mark_words(game, review.facts, v, i);
    j["undecided"] = undecided_words(review.facts, v, i);
    j["mistake"] = v.mistake();
    // An opening stone was not chosen by a player: no engine's choice is shown against it.
    const bool chosen = !m.opening;
    j["engine_move"] = chosen ? optional_point(engine.move) : json(nullptr);
    // Also null when the engine answered without a search, as its score then means nothing.
    j["engine_score"] = chosen && engine.searched ? score_json(engine.score) : json(nullptr);
    const PlayedValue played = played_value(game, review, i);
    // Winners are +1 for Black and -1 for White, so comparing with the mover gives the mover's
    // view: for a White move, a proven winner of -1 reads "win". A proof takes the place of a
    // score.
    j["played_score"] = played.proven_winner != 0 ? json(played.proven_winner == mover ? "win" : "loss")
                        : played.score            ? json(*played.score)
                                                  : json(nullptr);
    j["played_engine_says"] =
        played.engine_winner != 0 ? json(played.engine_winner == mover ? "win" : "loss") : json(nullptr);
    j["line"] = line_json(explaining_line(game, review, i));
    if (v.lets_in) j["alternative"] = optional_point(c.alternative);
    // This comes from the position after the move. The index i + 1 is in range because there is
    // one position more than there are moves.
    if (v.misses) j["refutation"] = optional_point(review.facts.positions[i + 1].holds);
    return j;
}

}  // namespace

// Writes all the keys, with empty lines as empty arrays, because facts_from_json requires each of
// them.
json facts_json(const PositionFacts& f) {
    return json{{"win", proof_text(f.win)},
                {"win_line", line_json(f.win_line)},
                {"lost", proof_text(f.lost)},
                {"lost_line", line_json(f.lost_line)},
                {"plies", f.plies},
                {"holds", optional_point(f.holds)},
                {"why", f.why},
                {"engine", engine_json(f.engine)}};
}

PositionFacts facts_from_json(const json& j) {
    PositionFacts f;
    f.win = proof_from(j.at("win"));
    f.win_line = line_from(j.at("win_line"));
    f.lost = proof_from(j.at("lost"));
    f.lost_line = line_from(j.at("lost_line"));
    f.plies = j.at("plies").get<int>();
    f.holds = optional_point_from(j.at("holds"));
    f.why = j.at("why").get<std::string>();
    f.engine = engine_from(j.at("engine"));
    return f;
}

json checks_json(const MoveChecks& c) {
    return json{{"kept_out", proof_text(c.kept_out)}, {"alternative", optional_point(c.alternative)}};
}

MoveChecks checks_from_json(const json& j) {
    MoveChecks c;
    c.kept_out = proof_from(j.at("kept_out"));
    c.alternative = optional_point_from(j.at("alternative"));
    return c;
}

// reviews[g] must belong to games[g], so both vectors need the same length and order.
json review_document(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews,
                     const ReviewOptions& options) {
    json out{{"turn_ms", options.budgets.turn_ms},
             {"proof_nodes", options.budgets.proof_nodes},
             {"proof_ms", options.budgets.proof_ms},
             {"games", json::array()}};
    for (size_t g = 0; g < games.size(); ++g) {
        const ReviewGame& game = games[g];
        const GameReview& review = reviews[g];
        json setup = json::array();
        // Setup stones get a point and a colour but no verdict. The colour follows from the index:
        // even is Black.
        for (size_t i = 0; i < game.setup; ++i) {
            json s = point_json(game.record.moves[i].point);
            s["colour"] = colour_letter(i % 2 == 0 ? 1 : -1);
            setup.push_back(s);
        }
        json moves = json::array(), positions = json::array();
        for (size_t i = game.setup; i < game.record.moves.size(); ++i) moves.push_back(move_json(game, review, i));
        // The bound is inclusive because the position after the last move counts too: 4 setup
        // stones in a record of 10 give 6 moves and 7 positions.
        for (size_t k = game.setup; k <= game.record.moves.size(); ++k)
            positions.push_back(position_json(game, review, k));
        out["games"].push_back(json{{"game", g + 1},
                                    {"size", game.record.size},
                                    {"black", game.record.black},
                                    {"white", game.record.white},
                                    {"result", game.record.result},
                                    {"result_text", game.record.result_text},
                                    {"rule", rule_name(game.rule)},
                                    {"winner", winner_json(game.winner)},
                                    {"ending", ending_words(game).empty() ? json(nullptr) : json(ending_words(game))},
                                    {"setup", setup},
                                    {"moves", moves},
                                    {"positions", positions}});
    }
    return out;
}

}  // namespace quintet::review
