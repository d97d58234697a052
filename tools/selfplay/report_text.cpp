/*
 * Turns the scoreboard into text for people, as one line per finished game and a block of lines at
 * the end. Both read the tallies without changing them and get their statistics from
 * pair_estimate, pair_llr and fit_ratings at the time of the call. The final block takes one of
 * two routes by the field's format: a match reports on the board's first pair, a tournament on
 * every engine, every pair and a joint rating list. Labels, engine tallies and ratings share one
 * index, the engine's number, so the field and the board must list the engines in the same order.
 */
#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game_record.h"

namespace quintet::selfplay {
namespace {

// The order here is the order in which forfeits are printed, and an ending left out of this list
// never appears in a forfeits text.
constexpr Ending Faults[] = {Ending::Time,  Ending::Illegal, Ending::Forbidden,
                             Ending::Error, Ending::Crash,   Ending::NoStart};

// Draws stand in the middle: 5 wins, 2 draws and 1 loss give "5-2-1".
std::string counts_text(const GameCounts& c) {
    return std::to_string(c.wins) + "-" + std::to_string(c.draws) + "-" + std::to_string(c.losses);
}

// %g drops trailing zeros, so 0.05 prints as "0.05" where std::to_string would give "0.050000".
std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Takes points, not wins: 3 wins and a draw in 4 games are 3.5 points, "87.5%". With no games it
// gives "0.0%" instead of dividing by zero.
std::string percent(double points, int64_t games) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", games > 0 ? 100 * points / static_cast<double>(games) : 0.0);
    return text;
}

// Counting in half points keeps the sums in whole numbers; 7 half points print as "3.5" and 6 as
// "3".
std::string points_text(int64_t half_points) {
    return std::to_string(half_points / 2) + (half_points % 2 != 0 ? ".5" : "");
}

// Text longer than the width comes back uncut, so a long entry pushes its row out of line but
// loses nothing.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string right(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Every entry brings its own leading space, so callers append the result straight after a label.
// It is empty when the engine forfeited nothing, and callers test for that to print "none".
std::string forfeits_text(const EngineTally& e) {
    std::string text;
    for (const Ending ending : Faults) {
        const int64_t n = e.forfeits[static_cast<int>(ending)];
        if (n > 0) text.append(" ").append(ending_word(ending)).append(" ").append(std::to_string(n));
    }
    return text;
}

std::string timing_text(const EngineTally& e) {
    return "over_budget " + std::to_string(e.over_budget) + " time_losses " + std::to_string(e.time_losses) +
           " max_reply_ms " + std::to_string(e.max_reply_ms);
}

std::vector<std::string> colour_and_repeat_lines(const Scoreboard& board) {
    return {"colours: Black won " + std::to_string(board.black_wins) + ", White won " +
                std::to_string(board.white_wins) + ", draws " + std::to_string(board.draws),
            "repeats: " + std::to_string(board.repeats) + (board.repeats == 1 ? " game has" : " games have") +
                " the same moves as an earlier game"};
}

// Whatever is not one of the two acceptances, such as a test still undecided, reads as "no
// decision".
std::string decision_text(Decision decision) {
    if (decision == Decision::AcceptH1) return "H1 accepted (elo1)";
    if (decision == Decision::AcceptH0) return "H0 accepted (elo0)";
    return "no decision";
}

// Needs a board with at least one pair and two engines, since front() and the indices 0 and 1 are
// unchecked. Wins count for labels[0] and losses for labels[1].
std::vector<std::string> match_lines(const Scoreboard& board, const Field& field, const std::optional<SprtTest>& test,
                                     Decision decision) {
    std::vector<std::string> lines;
    const PairTally& pair = board.pairs.front();
    const GameCounts& g = pair.games;
    const EngineTally* e[2] = {&board.engines[0], &board.engines[1]};
    const int64_t late = e[0]->over_budget + e[0]->time_losses + e[1]->over_budget + e[1]->time_losses;
    // Here the order is wins, losses, draws, each after its own word, unlike the W-D-L text
    // further down.
    lines.push_back("results: " + field.labels[0] + " " + std::to_string(g.wins) + " " + field.labels[1] + " " +
                    std::to_string(g.losses) + " draws " + std::to_string(g.draws) + " max_reply_ms " +
                    std::to_string(board.max_reply_ms) + " late_replies " + std::to_string(late) + " illegal " +
                    std::to_string(e[0]->illegal + e[1]->illegal));
    lines.push_back("timing: " + field.labels[0] + " " + timing_text(*e[0]) + " | " + field.labels[1] + " " +
                    timing_text(*e[1]));
    std::string forfeits;
    for (int s = 0; s < 2; ++s) {
        const std::string of_engine = forfeits_text(*e[s]);
        // The first engine with forfeits follows "forfeits:" after a space, a second one after " |
        // "; an engine without any is left out.
        if (!of_engine.empty())
            forfeits += (forfeits.empty() ? " " : " | ") + field.labels[static_cast<size_t>(s)] + of_engine;
    }
    lines.push_back("forfeits:" + (forfeits.empty() ? std::string(" none") : forfeits));
    const Estimate est = pair_estimate(board, 0);
    std::string games = "games: " + std::to_string(board.counted);
    if (board.paired) games += " (" + std::to_string(est.observations) + " pairs)";
    lines.push_back(games + " " + field.labels[0] + " W-D-L " + counts_text(g));
    // The spread is added only once there is an observation; in a paired run, that is a pair and
    // not a game.
    lines.push_back("estimate: " + estimate_text(est) + (est.observations > 0 ? " " + spread_text(est) : ""));
    if (board.paired)
        lines.push_back(pairs_text(pair.pairs) + " | split 1-1 by colour: " + std::to_string(pair.split_by_colour) +
                        " of " + std::to_string(pair.split_pairs));
    for (const std::string& line : colour_and_repeat_lines(board)) lines.push_back(line);
    // The verdict is the caller's `decision`, while the llr is worked out here from the board, so
    // both should belong to the same state of the run.
    if (test)
        lines.push_back("sprt: " + llr_text(board, *test) + " for elo0 " + number_text(test->elo0) + " elo1 " +
                        number_text(test->elo1) + " (logistic Elo, alpha " + number_text(test->alpha) + " beta " +
                        number_text(test->beta) + ", from " + (board.paired ? "pairs" : "games") +
                        "): " + decision_text(decision));
    return lines;
}

std::vector<std::string> tournament_lines(const Scoreboard& board, const Field& field) {
    std::vector<std::string> lines;
    const size_t n = field.labels.size();
    size_t width = 6;
    for (const std::string& label : field.labels) width = std::max(width, label.size());

    lines.push_back("engines:");
    for (size_t i = 0; i < n; ++i) {
        const EngineTally& e = board.engines[i];
        const std::string forfeits = forfeits_text(e);
        lines.push_back("  " + padded(field.labels[i], width) + "  games " + std::to_string(e.games) + " W-D-L " +
                        std::to_string(e.wins) + "-" + std::to_string(e.draws) + "-" + std::to_string(e.losses) +
                        " score " + percent(static_cast<double>(e.wins) + 0.5 * static_cast<double>(e.draws), e.games) +
                        " | " + timing_text(e) + " | forfeits" + (forfeits.empty() ? " none" : forfeits));
    }

    // Each cell: the row engine's points against the column's, of the games they played.
    std::vector<std::vector<std::string>> cells(n, std::vector<std::string>(n, ""));
    // Starts at 3 and grows to the longest cell, so that all columns share one width.
    size_t cell_width = 3;
    for (size_t i = 0; i < n; ++i) cells[i][i] = "-";
    for (const PairTally& p : board.pairs) {
        const int64_t games = p.games.wins + p.games.draws + p.games.losses;
        // Half points of the pair's first engine. With 3 wins, 1 draw and 2 losses, a is 7 of 12:
        // the row shows "3.5/6" and the mirrored cell, from 12 - 7 = 5, "2.5/6".
        const int64_t a = 2 * p.games.wins + p.games.draws;
        const size_t i = static_cast<size_t>(p.engines[0]), j = static_cast<size_t>(p.engines[1]);
        cells[i][j] = points_text(a) + "/" + std::to_string(games);
        cells[j][i] = points_text(2 * games - a) + "/" + std::to_string(games);
        cell_width = std::max({cell_width, cells[i][j].size(), cells[j][i].size()});
    }
    lines.push_back("cross-table (the row's points against the column's, of the games they played):");
    std::string head = "  " + std::string(width, ' ');
    // Columns are headed by engine number to keep them narrow; the same number in brackets at the
    // end of each row tells which engine it is.
    for (size_t j = 0; j < n; ++j) head += "  " + right(std::to_string(j + 1), cell_width);
    lines.push_back(head);
    for (size_t i = 0; i < n; ++i) {
        std::string row = "  " + padded(field.labels[i], width);
        for (size_t j = 0; j < n; ++j) row += "  " + right(cells[i][j], cell_width);
        lines.push_back(row + "  (" + std::to_string(i + 1) + ")");
    }

    lines.push_back(std::string("pairs (the first engine's results; statistics from the ") +
                    (board.paired ? "game pairs" : "games") + "):");
    for (size_t p = 0; p < board.pairs.size(); ++p) {
        const PairTally& t = board.pairs[p];
        // pair_estimate takes the pair's position in board.pairs, so this loop must run over that
        // vector in its own order.
        const Estimate est = pair_estimate(board, static_cast<int>(p));
        std::string line = "  " + field.labels[static_cast<size_t>(t.engines[0])] + " vs " +
                           field.labels[static_cast<size_t>(t.engines[1])] + ": W-D-L " + counts_text(t.games);
        if (board.paired)
            line += ", " + std::to_string(est.observations) + (est.observations == 1 ? " pair" : " pairs");
        line += ": " + estimate_text(est);
        if (est.observations > 0) line += " " + spread_text(est);
        lines.push_back(line);
        if (board.paired)
            lines.push_back("    " + pairs_text(t.pairs) + " | split 1-1 by colour: " +
                            std::to_string(t.split_by_colour) + " of " + std::to_string(t.split_pairs));
    }

    const RatingList list = board_ratings(board);
    lines.push_back(std::string("ratings (maximum-likelihood logistic Elo of all games together, mean 0; 95% ") +
                    "interval from the fit's curvature and the spread of the " +
                    (board.paired ? "game pairs" : "games") + "):");
    // Engines the fit cannot place go by where they stand to the rated ones; with no one
    // rated, by score.
    const bool any = std::any_of(list.ratings.begin(), list.ratings.end(), [](const Rating& r) { return r.rated; });
    if (!any)
        lines.push_back(
            "  no joint rating: no two engines took points from each other, directly or through others "
            "(a strict order of sweeps, say); by score:");
    // Share of the points won, from 0 to 1; an engine without games gets 0, which avoids a
    // division by zero.
    const auto score = [&](size_t i) {
        const EngineTally& e = board.engines[i];
        return e.games == 0
                   ? 0.0
                   : (static_cast<double>(e.wins) + 0.5 * static_cast<double>(e.draws)) / static_cast<double>(e.games);
    };
    // A NaN compares false with everything and would break the ordering std::stable_sort relies
    // on, so it is replaced by minus infinity. Engines not linked to the rated ones thus end up at
    // the bottom, level with those at "-inf".
    const auto key = [&](size_t i) {
        const Rating& r = list.ratings[i];
        if (!any) return score(i);
        return std::isnan(r.elo) ? -std::numeric_limits<double>::infinity() : r.elo;
    };
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    // Highest first; the stable sort leaves engines with equal keys in the field's order, so the
    // list comes out the same each time.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) > key(b); });
    for (size_t rank = 0; rank < n; ++rank) {
        const size_t i = order[rank];
        const Rating& r = list.ratings[i];
        const EngineTally& e = board.engines[i];
        std::string elo;
        // The order of these tests matters: with nobody rated the reasons below would speak of
        // rated engines that do not exist, and NaN has to be caught before the sign is looked at,
        // because r.elo > 0 is false for it and would give the "-inf" text.
        if (r.rated) {
            char text[64];
            std::snprintf(text, sizeof text, "%s +- %.1f", elo_text(r.elo).c_str(), r.margin);
            elo = text;
        } else if (!any) {
            elo = "not rated";
        } else if (std::isnan(r.elo)) {
            elo = "not rated (no games link it to the rated engines)";
        } else {
            elo = r.elo > 0 ? "+inf (not rated: the rated engines took no points from it)"
                            : "-inf (not rated: it took no points from the rated engines)";
        }
        // Ranks simply count up, so tied engines still get different numbers. The longer "not
        // rated" reasons exceed the 16 columns and shift the rest of their line.
        lines.push_back("  " + std::to_string(rank + 1) + ". " + padded(field.labels[i], width) + "  " +
                        padded(elo, 16) + "  games " + std::to_string(e.games) + " score " +
                        percent(static_cast<double>(e.wins) + 0.5 * static_cast<double>(e.draws), e.games));
    }
    for (const std::string& line : colour_and_repeat_lines(board)) lines.push_back(line);
    return lines;
}

}  // namespace

// Pair results are handed over only in a paired run; otherwise r.pairs keeps its default. The
// engine count is passed separately from the pairs, and tournament_lines reads one rating for each
// engine, by its index.
RatingList board_ratings(const Scoreboard& board) {
    std::vector<PairResults> results;
    for (const PairTally& p : board.pairs) {
        PairResults r;
        r.a = p.engines[0];
        r.b = p.engines[1];
        r.games = p.games;
        if (board.paired) r.pairs = p.pairs;
        results.push_back(r);
    }
    return fit_ratings(static_cast<int>(board.engines.size()), results);
}

// The two numbers in brackets are the test's lower and upper bounds, which depend only on alpha
// and beta and stay fixed through a run.
std::string llr_text(const Scoreboard& board, const SprtTest& test) {
    const SprtBounds bounds = sprt_bounds(test.alpha, test.beta);
    char text[96];
    std::snprintf(text, sizeof text, "llr %.2f (%.2f, %.2f)", pair_llr(board, test), bounds.lower, bounds.upper);
    return text;
}

// The counts and the estimate are those of the board as passed, so they include this game only if
// it was added before the call.
std::string game_line(const FinishedGame& finished, const Scoreboard& board, const Field& field,
                      const std::optional<SprtTest>& test) {
    const GameResult& game = finished.result;
    const std::string labels[2] = {field.labels[static_cast<size_t>(finished.task.engines[0])],
                                   field.labels[static_cast<size_t>(finished.task.engines[1])]};
    const bool match = field.format == Format::Match;
    std::string line = "game " + std::to_string(finished.task.id + 1) + "/" + std::to_string(field.planned) +
                       (match ? "" : " " + labels[0] + " vs " + labels[1]) + ": " + result_words(game, labels) +
                       ", moves " + std::to_string(game.stones) + " max_reply_ms " + std::to_string(max_reply_ms(game));
    // As in the log, the detail is about the side that did not win; without a winner it stands
    // with no name before it.
    if (!game.detail.empty())
        line += " (" + (game.winner >= 0 ? labels[1 - game.winner] + " " : std::string()) + game.detail + ")";
    // The index is used unchecked, so the game's two engines must form a pair on this board.
    const int pair = pair_index(board, finished.task.engines[0], finished.task.engines[1]);
    const PairTally& tally = board.pairs[static_cast<size_t>(pair)];
    line += " | " + (match ? "" : labels[0] + "-" + labels[1] + " ") + counts_text(tally.games) + ", ";
    const Estimate e = pair_estimate(board, pair);
    // Until the first pair is complete no pair count is shown, and the estimate's text follows the
    // game counts directly.
    if (board.paired && e.observations > 0)
        line += std::to_string(e.observations) + (e.observations == 1 ? " pair: " : " pairs: ");
    line += estimate_text(e);
    if (test) line.append(" ").append(llr_text(board, *test));
    return line;
}

std::vector<std::string> summary_lines(const Scoreboard& board, const Field& field, const std::optional<SprtTest>& test,
                                       Decision decision) {
    // The tournament route takes neither the test nor the decision, so a sequential test shows up
    // only in a match summary.
    return field.format == Format::Match ? match_lines(board, field, test, decision) : tournament_lines(board, field);
}

}  // namespace quintet::selfplay
