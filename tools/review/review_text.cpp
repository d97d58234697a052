/*
 * Words a review for the printed summary and supplies phrases that the SGF comments use as well.
 * review_text builds one block for each game: a heading line, a win proven from the start if there
 * is one, the moves worth listing, and closing counts. The helpers for points, scores and played
 * moves keep the wording the same wherever a value appears. Nothing is stored between calls; the
 * text is derived afresh from the games and their reviews, which must be in the same order.
 */
#include "review_text.h"

#include "marks.h"
#include "search/weights.h"

namespace quintet::review {
namespace {

// The engine's choice against the move played: one score when they are the same move.
std::string engine_choice_words(const ReviewGame& game, const GameReview& review, size_t i) {
    // Gives one of three forms: a dash when the engine has no move, a single value when it chose
    // the move played, or else its own move and score followed by the value of the played one.
    const EngineView& e = review.facts.positions[i].engine;
    if (!e.move) return "engine -";
    if (engine_choice(game, review, i)) return "the engine's choice, " + played_words(game, review, i);
    std::string out = "engine " + point_words(*e.move);
    if (e.searched) out.append(" ").append(score_words(e.score));
    return out + ", played " + played_words(game, review, i);
}

std::string players(const sgf::GameRecord& r) {
    const auto name = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    return "Black " + name(r.black) + ", White " + name(r.white);
}

std::string result(const ReviewGame& game) {
    std::string out = game.record.result.empty() ? std::string("no result") : game.record.result;
    if (!game.record.result_text.empty()) out += " (" + game.record.result_text + ")";
    // The number of the last move counted after the setup: 20 stones with 4 of setup make it move
    // 16.
    const size_t last = game.record.moves.size() - game.setup;
    // The forbidden ending is tested first, so it is worded as such and not as a five.
    if (game.forbidden != Forbidden::None) {
        out += ", White won: Black's move " + std::to_string(last) + " (" +
               point_words(game.record.moves.back().point) + ") is on a " + ending_words(game);
    } else if (game.winner != 0) {
        out += ", " + std::string(colour_name(game.winner)) + " made five at move " + std::to_string(last);
    }
    return out;
}

}  // namespace

std::string point_words(match::Point p) { return match::point_text(p) + " [" + sgf_letters(p) + "]"; }

std::string line_words(const ForcingLine& line) {
    std::string out;
    for (const LineStep& s : line) {
        if (!out.empty()) out += ", ";
        out += std::string(colour_letter(s.colour)) + " " + point_words(s.point);
    }
    return out;
}

// to_string supplies the minus sign but no plus, so a positive score gets one: 35 becomes "+35",
// while 0 stays "0".
std::string score_words(int32_t score) {
    if (score == WinScore) return "win";
    if (score == LossScore) return "loss";
    std::string out = score > 0 ? "+" : "";
    return out += std::to_string(score);
}

// Goes from the strongest statement to the weakest: a proof, the engine's claim, a plain score,
// then "?". Winners are compared with the mover, so for White a proven winner of -1 reads "won
// (proven)".
std::string played_words(const ReviewGame& game, const GameReview& review, size_t i) {
    const int mover = match::colour_of_stone(i);
    const PlayedValue v = played_value(game, review, i);
    if (v.proven_winner != 0) return v.proven_winner == mover ? "won (proven)" : "lost (proven)";
    if (v.engine_winner != 0) return std::string(v.engine_winner == mover ? "win" : "loss") + " (the engine says)";
    return v.score ? score_words(*v.score) : "?";
}

std::string verdict_words(const MoveVerdict& v) {
    std::string out;
    // Puts "; " between phrases but not before the first, so a move with two marks reads as one
    // sentence part.
    const auto add = [&](const char* words) { out += (out.empty() ? "" : "; ") + std::string(words); };
    if (v.forbidden) add("plays a forbidden point");
    if (v.misses) add("misses a forced win");
    if (v.lets_in) add("lets a forced win in");
    if (v.win_proven) add("the win is proven from here");
    return out;
}

std::string review_text(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews, bool every_move) {
    std::string out;
    for (size_t g = 0; g < games.size(); ++g) {
        const ReviewGame& game = games[g];
        const GameReview& review = reviews[g];
        const size_t moves = game.record.moves.size() - game.setup;
        out += "game " + std::to_string(g + 1) + ": " + players(game.record) + "; " + std::to_string(game.record.size) +
               "x" + std::to_string(game.record.size) +
               (game.rule == Rule::Freestyle ? std::string() : std::string(" ") + rule_name(game.rule)) + "; " +
               result(game) + "; " + std::to_string(moves) + (moves == 1 ? " move" : " moves");
        if (game.setup > 0) out += " after " + std::to_string(game.setup) + " setup stones";
        out += "\n";
        if (const int w = proven_from_the_start(game, review.facts); w != 0) {
            const PositionFacts& f = review.facts.positions[game.setup];
            // The winner from the start is either the side to move, with its winning line, or the
            // other side, whose win stands in lost_line.
            const ForcingLine& line = f.win == Proof::Yes ? f.win_line : f.lost_line;
            out += "  from the start " + std::string(colour_name(w)) + " wins by force (" + proof_words(line, f.plies) +
                   ")\n";
        }
        // differ is counted for judged moves before the filter below, so unlisted moves enter it
        // too. The other two count listed moves, which loses nothing because a mistake is always
        // listed.
        int mistakes[2] = {0, 0}, differ = 0, marked = 0;
        for (size_t i = game.setup; i < game.record.moves.size(); ++i) {
            const MoveVerdict& v = review.verdicts[i];
            const int mover = i % 2 == 0 ? 1 : -1;
            const match::Point p = game.record.moves[i].point;
            if (judged(game, i) && review.facts.positions[i].engine.move && !engine_choice(game, review, i)) ++differ;
            const bool listed = v.mistake() || v.win_proven;
            const std::vector<std::string> undecided = undecided_words(review.facts, v, i);
            // A move is left out just when it has no mark, nothing about it is undecided and
            // --every-move is off.
            if (!listed && undecided.empty() && !every_move) continue;
            std::string head =
                "  " + std::to_string(i + 1 - game.setup) + ". " + colour_letter(mover) + " " + point_words(p);
            if (game.record.moves[i].opening) head += "  opening";
            if (listed) {
                ++marked;
                // Index 0 counts Black's mistakes and index 1 White's, as the closing line reads
                // them.
                if (v.mistake()) ++mistakes[mover > 0 ? 0 : 1];
                head += "  " + verdict_words(v);
            } else if (!undecided.empty()) {
                // Reached for a move without a mark, so an undecided check is named here and never
                // worded as a mark.
                head += "  undecided";
            }
            if (!game.record.moves[i].opening) head += "; " + engine_choice_words(game, review, i);
            out += head + "\n";
            for (const std::string& words : mark_words(game, review.facts, v, i)) out += "      " + words + "\n";
            for (const std::string& words : undecided) out += "      " + words + "\n";
        }
        // Undecided moves may still be listed above this line, since marked does not count them.
        if (marked == 0) out += "  nothing proven: no forced win missed, let in or proven\n";
        size_t undecided = 0;
        // Position k and the check of the move played from it are counted together, so one k adds
        // at most 1 even if both are undecided.
        for (size_t k = game.setup; k < review.facts.positions.size(); ++k) {
            const PositionFacts& f = review.facts.positions[k];
            // There is one position more than there are checks, so the last position has none and
            // the pointer is null.
            const MoveChecks* c = k < review.facts.checks.size() ? &review.facts.checks[k] : nullptr;
            if (f.win == Proof::Undecided || f.lost == Proof::Undecided ||
                (c != nullptr && c->kept_out == Proof::Undecided))
                ++undecided;
        }
        if (undecided > 0)
            out += "  left undecided by the solver's budget (never marked): " + std::to_string(undecided) +
                   (undecided == 1 ? " position or move\n" : " positions or moves\n");
        out += "  proven mistakes: Black " + std::to_string(mistakes[0]) + ", White " + std::to_string(mistakes[1]) +
               "; moves unlike the engine's choice: " + std::to_string(differ) + "\n";
    }
    return out;
}

}  // namespace quintet::review
