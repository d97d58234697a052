/*
 * Puts a finished review into copies of the game records and writes them out as SGF. For each move
 * after the setup, annotated_record first drops what an earlier review left, then adds the new
 * comment and markup. The heading ties the two halves together: move_comment begins with it, and
 * without_review searches for it to know where to cut. annotated_sgf joins the resulting games in
 * order.
 */
#include "review_sgf.h"

#include <algorithm>

#include "marks.h"
#include "review_text.h"

namespace quintet::review {
namespace {

constexpr char ReviewHeading[] = "review:";

// The comment without an earlier review's part.
std::string without_review(const std::string& comment) {
    // Finds the last line that begins with the heading and cuts at the line break before it, so
    // "good\nreview: x" becomes "good".
    size_t at = comment.rfind(std::string("\n") + ReviewHeading);
    // A comment that opens with the heading is dropped whole, whatever follows.
    if (comment.rfind(ReviewHeading, 0) == 0) at = 0;
    if (at == std::string::npos) return comment;
    return comment.substr(0, at);
}

// The line break added here is the one without_review removes, so comments do not grow when a file
// is reviewed repeatedly.
std::string with_review(const std::string& comment, const std::string& review) {
    const std::string kept = without_review(comment);
    return kept.empty() ? review : kept + "\n" + review;
}

// Markup with these names is removed whoever put it there. The list also holds names that
// annotated_record does not write.
bool is_review_markup(const std::string& name) {
    static const char* const names[] = {"BM", "TE", "DO", "IT", "LB", "MA", "GB", "GW"};
    return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) !=
           std::end(names);
}

std::string move_comment(const ReviewGame& game, const GameReview& review, size_t i) {
    const MoveVerdict& v = review.verdicts[i];
    const EngineView& e = review.facts.positions[i].engine;
    std::string out = ReviewHeading;
    // Returns before the marks and the engine's choice, as neither is shown for an opening stone.
    if (game.record.moves[i].opening) return out + " an opening stone, not judged";
    std::vector<std::string> says = mark_words(game, review.facts, v, i);
    for (const std::string& w : undecided_words(review.facts, v, i)) says.push_back(w);
    if (says.empty()) out += " nothing proven";
    // The first phrase follows the heading on its line and each later one starts a new line.
    for (size_t k = 0; k < says.size(); ++k) out += (k == 0 ? " " : "\n") + says[k];
    const std::string value = played_words(game, review, i);
    // When the played move is the engine's choice, one line carries both; otherwise the engine's
    // move and the played move get a line each.
    if (engine_choice(game, review, i)) {
        out += "\nengine: this move, " + value;
        if (e.searched) out += " (depth " + std::to_string(e.depth) + ")";
        return out;
    }
    out += "\nengine: ";
    out += e.move ? point_words(*e.move) : "-";
    if (e.searched) {
        out.append(" ").append(score_words(e.score)).append(" (depth " + std::to_string(e.depth) + ")");
    } else if (e.move) {
        out += " (answered without a search)";
    }
    out += "\nplayed: " + value;
    return out;
}

}  // namespace

sgf::GameRecord annotated_record(const ReviewGame& game, const GameReview& review, const Budgets& budgets) {
    // Works on a copy, so the caller's game keeps its own comments and markup.
    sgf::GameRecord record = game.record;
    int mistakes[2] = {0, 0};
    for (size_t i = game.setup; i < record.moves.size(); ++i) {
        sgf::RecordMove& m = record.moves[i];
        const MoveVerdict& v = review.verdicts[i];
        if (v.mistake()) ++mistakes[i % 2];
        m.comment = with_review(m.comment, move_comment(game, review, i));
        // Must come before the pushes below, or it would remove the new marks as well.
        std::erase_if(m.markup, [](const sgf::Markup& p) { return is_review_markup(p.name); });
        if (v.mistake()) m.markup.push_back(sgf::Markup{"BM", {"1"}});
        // Good for Black, good for White: the position after the move is a proven win.
        if (v.win_proven) m.markup.push_back(sgf::Markup{v.winner > 0 ? "GB" : "GW", {"1"}});
        const ForcingLine line = explaining_line(game, review, i);
        sgf::Markup labels{"LB", {}};
        // Labels count from 1, so the third step of the line is its letters followed by ":3".
        for (size_t k = 0; k < line.size(); ++k)
            labels.values.push_back(sgf_letters(line[k].point) + ":" + std::to_string(k + 1));
        if (!labels.values.empty()) m.markup.push_back(labels);
        const std::optional<match::Point> engine = review.facts.positions[i].engine.move;
        const bool labelled = engine && std::any_of(line.begin(), line.end(),
                                                    [&](const LineStep& s) { return same_point(s.point, *engine); });
        // The engine's point gets no mark where it is the stone just played or already has a
        // number from the line.
        if (engine && !m.opening && !same_point(*engine, m.point) && !labelled)
            m.markup.push_back(sgf::Markup{"MA", {sgf_letters(*engine)}});
    }
    // The totals use the same heading, so a later review replaces them too.
    record.result_text =
        with_review(record.result_text, std::string(ReviewHeading) + " proven mistakes: Black " +
                                            std::to_string(mistakes[0]) + ", White " + std::to_string(mistakes[1]) +
                                            " (engine " + std::to_string(budgets.turn_ms) + " ms a position)");
    return record;
}

std::string annotated_sgf(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews,
                          const Budgets& budgets) {
    std::string out;
    for (size_t g = 0; g < games.size(); ++g) out += sgf::write_game(annotated_record(games[g], reviews[g], budgets));
    return out;
}

}  // namespace quintet::review
