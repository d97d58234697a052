#include "review_text.h"

#include "search/weights.h"

namespace quintet::review {
namespace {

std::string engine_choice(const ReviewGame& game, const GameReview& review, size_t i) {
    const EngineView& e = review.facts.positions[i].engine;
    std::string out = "engine " + (e.move ? point_words(*e.move) : std::string("-"));
    if (e.searched) out.append(" ").append(score_words(e.score));
    int winner = 0;
    const std::optional<int32_t> played = played_score(game, review, i, winner);
    const int mover = i % 2 == 0 ? 1 : -1;
    out += ", played ";
    if (winner != 0) {
        out += winner == mover ? "win" : "loss";
    } else {
        out += played ? score_words(*played) : "?";
    }
    return out;
}

std::string players(const sgf::GameRecord& r) {
    const auto name = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    return "Black " + name(r.black) + ", White " + name(r.white);
}

std::string result(const ReviewGame& game) {
    std::string out = game.record.result.empty() ? std::string("no result") : game.record.result;
    if (!game.record.result_text.empty()) out += " (" + game.record.result_text + ")";
    if (game.winner != 0)
        out += ", " + std::string(colour_name(game.winner)) + " made five at move " +
               std::to_string(game.record.moves.size() - game.setup);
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

std::string score_words(int32_t score) {
    if (score == WinScore) return "win";
    if (score == LossScore) return "loss";
    std::string out = score > 0 ? "+" : "";
    return out += std::to_string(score);
}

std::string verdict_words(const MoveVerdict& v) {
    std::string out;
    const auto add = [&](const char* words) { out += (out.empty() ? "" : "; ") + std::string(words); };
    if (v.misses) add("misses a forced win");
    if (v.lets_in) add("lets a forced win in");
    if (v.starts) add("starts a forced win");
    if (v.keeps) add("keeps the forced win");
    return out;
}

std::string review_text(const std::vector<ReviewGame>& games, const std::vector<GameReview>& reviews, bool every_move) {
    std::string out;
    for (size_t g = 0; g < games.size(); ++g) {
        const ReviewGame& game = games[g];
        const GameReview& review = reviews[g];
        const size_t moves = game.record.moves.size() - game.setup;
        out += "game " + std::to_string(g + 1) + ": " + players(game.record) + "; " + std::to_string(game.record.size) +
               "x" + std::to_string(game.record.size) + "; " + result(game) + "; " + std::to_string(moves) +
               (moves == 1 ? " move" : " moves");
        if (game.setup > 0) out += " after " + std::to_string(game.setup) + " setup stones";
        out += "\n";
        int mistakes[2] = {0, 0}, differ = 0, marked = 0;
        for (size_t i = game.setup; i < game.record.moves.size(); ++i) {
            const MoveVerdict& v = review.verdicts[i];
            const int mover = i % 2 == 0 ? 1 : -1;
            const EngineView& e = review.facts.positions[i].engine;
            const match::Point p = game.record.moves[i].point;
            if (e.move && (e.move->x != p.x || e.move->y != p.y) && judged(game, i)) ++differ;
            const bool listed = v.mistake() || v.starts;
            if (!listed && !every_move) continue;
            std::string head =
                "  " + std::to_string(i + 1 - game.setup) + ". " + colour_letter(mover) + " " + point_words(p);
            if (game.record.moves[i].opening) head += "  opening";
            if (listed) {
                ++marked;
                head += "  " + verdict_words(v);
                if (v.mistake()) ++mistakes[mover > 0 ? 0 : 1];
                if (v.lets_in && review.facts.checks[i].alternative)
                    head += " (" + point_words(*review.facts.checks[i].alternative) + " kept it out)";
                if (v.misses && review.facts.checks[i].refutation)
                    head +=
                        " (it is not proven after the reply " + point_words(*review.facts.checks[i].refutation) + ")";
            } else if (v.keeps) {
                head += "  " + verdict_words(v);
            }
            out += head + "; " + engine_choice(game, review, i) + "\n";
            if (listed) {
                const ForcingLine line = explaining_line(game, review, i);
                if (!line.empty()) out += "      line: " + line_words(line) + "\n";
            }
        }
        if (marked == 0) out += "  nothing proven: no forced win missed, let in or started\n";
        size_t undecided = 0;
        for (size_t k = game.setup; k < review.facts.positions.size(); ++k) {
            const PositionFacts& f = review.facts.positions[k];
            const MoveChecks* c = k < review.facts.checks.size() ? &review.facts.checks[k] : nullptr;
            if (f.win == Proof::Undecided || f.lost == Proof::Undecided ||
                (c != nullptr && (c->win_kept == Proof::Undecided || c->kept_out == Proof::Undecided)))
                ++undecided;
        }
        if (undecided > 0)
            out += "  undecided: " + std::to_string(undecided) +
                   " positions or moves whose threat searches ran out of --proof-ms (never marked)\n";
        out += "  proven mistakes: Black " + std::to_string(mistakes[0]) + ", White " + std::to_string(mistakes[1]) +
               "; moves unlike the engine's choice: " + std::to_string(differ) + "\n";
    }
    return out;
}

}  // namespace quintet::review
