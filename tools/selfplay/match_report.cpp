/*
 * Keeps a match's running totals and turns them into the line after a game, the closing summary
 * and the log. add_game is the one function here that changes the Tally; the estimate, the
 * likelihood ratio, the decision and the texts are worked out from it afresh on each call. A game
 * therefore has to go through add_game before decide and game_line are asked about it. In a paired
 * match the first game of a pair moves the win, draw and loss counts but not the estimate.
 */
#include "match_report.h"

#include <algorithm>
#include <cstdio>

#include "game_record.h"

namespace quintet::selfplay {
namespace {

const char* engine_name(int engine) { return engine == 0 ? "engine1" : "engine2"; }

// Counted in half-points so that a pair's two games add up to a whole number from 0 to 4, which
// add_game uses as the index into the pair counts.
int engine1_half_points(const GameResult& game) { return game.winner < 0 ? 1 : game.winner == 0 ? 2 : 0; }

// +1 when Black won, -1 when White did, 0 for a draw.
int winning_colour(const GameResult& game) {
    // Draws leave first: their negative winner matches neither engine and would fall through to -1
    // as a White win.
    if (game.winner < 0) return 0;
    return game.winner == black_engine(game) ? 1 : -1;
}

// The bar keeps opening and played moves apart, so the same stones split differently between the
// two give different keys. Who played which colour is not in the key, so both games of a pair can
// match.
std::string stones_key(const GameResult& game) {
    std::string key;
    for (const Point p : game.opening) key += point_text(p) + " ";
    key += "|";
    for (const MoveRecord& m : game.moves) key.append(" ").append(point_text(m.point));
    return key;
}

std::string counts_text(const GameCounts& c) {
    return std::to_string(c.wins) + "-" + std::to_string(c.draws) + "-" + std::to_string(c.losses);
}

std::string llr_text(const Tally& tally, const SprtTest& test) {
    const SprtBounds bounds = sprt_bounds(test.alpha, test.beta);
    char text[96];
    std::snprintf(text, sizeof text, "llr %.2f (%.2f, %.2f)", current_llr(tally, test), bounds.lower, bounds.upper);
    return text;
}

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The endings summary_lines looks up for its forfeits line, in printing order; a further kind of
// forfeit has to be listed here to be shown.
constexpr Ending Faults[] = {Ending::Time, Ending::Illegal, Ending::Error, Ending::Crash, Ending::NoStart};

}  // namespace

void add_game(Tally& tally, const GameResult& game) {
    if (game.winner < 0) ++tally.games.draws;
    else if (game.winner == 0) ++tally.games.wins;
    else ++tally.games.losses;
    // With engines numbered 0 and 1, 1 - winner is the loser, who is charged with the forfeit. The
    // ending's value picks the column, so it must stay below the Tally's 8.
    if (game.winner >= 0 && game.ending != Ending::Five)
        ++tally.forfeits[1 - game.winner][static_cast<int>(game.ending)];
    if (winning_colour(game) > 0) ++tally.black_wins;
    if (winning_colour(game) < 0) ++tally.white_wins;
    tally.max_reply_ms = std::max(tally.max_reply_ms, game.max_reply_ms);
    tally.late_replies += game.late_replies;
    tally.illegal_replies += game.illegal_replies;
    // insert gives false in second when the key is already there, so three identical games make
    // two repeats.
    if (!tally.seen.insert(stones_key(game)).second) ++tally.repeats;

    // A pair counts once both its games are in; the first waits for the second.
    tally.pair_closed = false;
    if (!tally.paired) return;
    const int pair = game.index / 2;
    if (game.index % 2 == 0) {
        // Replaces a pair still waiting: if its second game does not come, that pair is left out
        // of the pair counts while its first game stays in the totals.
        tally.pending_pair = pair;
        tally.pending_points = engine1_half_points(game);
        tally.pending_colour = winning_colour(game);
        return;
    }
    if (tally.pending_pair != pair) return;  // its first game was not counted
    tally.pending_pair = -1;
    const int points = tally.pending_points + engine1_half_points(game);
    ++tally.pairs[static_cast<size_t>(points)];
    tally.pair_closed = true;
    const int colour = winning_colour(game);
    // A sum of 2 can also come from two draws, hence the colour checks. Example: engine1 wins as
    // Black (2, +1), then loses as White (0, +1); the sum is 2 and Black won both, so both
    // counters rise.
    if (points == 2 && colour != 0 && tally.pending_colour != 0) {
        ++tally.split_pairs;
        if (colour == tally.pending_colour) ++tally.split_by_colour;
    }
}

Estimate current_estimate(const Tally& tally) { return tally.paired ? estimate(tally.pairs) : estimate(tally.games); }

double current_llr(const Tally& tally, const SprtTest& test) {
    return tally.paired ? sprt_llr(tally.pairs, test.elo0, test.elo1) : sprt_llr(tally.games, test.elo0, test.elo1);
}

Decision decide(const Tally& tally, const SprtTest& test) {
    // The first game of a pair leaves the pair counts as they were, so there is nothing new to
    // test until the second arrives.
    if (tally.paired && !tally.pair_closed) return Decision::None;
    // With alpha and beta both 0.05 the bounds are ln(0.05/0.95) = -2.94 and ln(0.95/0.05) = 2.94;
    // a ratio exactly on a bound decides.
    const SprtBounds bounds = sprt_bounds(test.alpha, test.beta);
    const double llr = current_llr(tally, test);
    if (llr >= bounds.upper) return Decision::AcceptH1;
    if (llr <= bounds.lower) return Decision::AcceptH0;
    return Decision::None;
}

std::string game_line(const GameResult& game, const Tally& tally, const std::optional<SprtTest>& test) {
    std::string line = "game " + std::to_string(game.index + 1) + "/" + std::to_string(tally.planned) + ": " +
                       (game.winner < 0 ? "draw" : engine_name(game.winner)) + " " + ending_word(game.ending) +
                       " moves " + std::to_string(game.stones) + " max_reply_ms " + std::to_string(game.max_reply_ms);
    if (game.winner >= 0 && game.ending != Ending::Five)
        line += " (" + std::string(engine_name(1 - game.winner)) + " " + game.detail + ")";
    line += " | " + counts_text(tally.games) + ", ";
    const Estimate e = current_estimate(tally);
    if (tally.paired && e.observations > 0)
        line += std::to_string(e.observations) + (e.observations == 1 ? " pair: " : " pairs: ");
    line += estimate_text(e);
    if (test) line.append(" ").append(llr_text(tally, *test));
    return line;
}

std::vector<std::string> summary_lines(const Tally& tally, const std::optional<SprtTest>& test, Decision decision) {
    std::vector<std::string> lines;
    const GameCounts& g = tally.games;
    const int64_t counted = g.wins + g.draws + g.losses;
    lines.push_back("results: engine1 " + std::to_string(g.wins) + " engine2 " + std::to_string(g.losses) + " draws " +
                    std::to_string(g.draws) + " max_reply_ms " + std::to_string(tally.max_reply_ms) + " late_replies " +
                    std::to_string(tally.late_replies) + " illegal " + std::to_string(tally.illegal_replies));
    std::string forfeits;
    for (int e = 0; e < 2; ++e) {
        std::string of_engine;
        for (const Ending ending : Faults) {
            const int64_t n = tally.forfeits[e][static_cast<int>(ending)];
            if (n > 0) of_engine.append(" ").append(ending_word(ending)).append(" ").append(std::to_string(n));
        }
        if (!of_engine.empty()) forfeits += (forfeits.empty() ? " " : " | ") + std::string(engine_name(e)) + of_engine;
    }
    lines.push_back("forfeits:" + (forfeits.empty() ? std::string(" none") : forfeits));
    const Estimate e = current_estimate(tally);
    std::string games = "games: " + std::to_string(counted);
    // The games need not be twice the pairs: after 7 games in order there are 3 pairs, the seventh
    // game still waiting.
    if (tally.paired) games += " (" + std::to_string(e.observations) + " pairs)";
    lines.push_back(games + " engine1 W-D-L " + counts_text(g));
    lines.push_back("estimate: " + estimate_text(e) + (e.observations > 0 ? " " + spread_text(e) : ""));
    if (tally.paired) {
        lines.push_back(pairs_text(tally.pairs) + " | split 1-1 by colour: " + std::to_string(tally.split_by_colour) +
                        " of " + std::to_string(tally.split_pairs));
    }
    lines.push_back("colours: Black won " + std::to_string(tally.black_wins) + ", White won " +
                    std::to_string(tally.white_wins) + ", draws " + std::to_string(g.draws));
    lines.push_back("repeats: " + std::to_string(tally.repeats) + (tally.repeats == 1 ? " game has" : " games have") +
                    " the same moves as an earlier game");
    if (test) {
        std::string sprt = "sprt: " + llr_text(tally, *test) + " for elo0 " + number_text(test->elo0) + " elo1 " +
                           number_text(test->elo1) + " (logistic Elo, alpha " + number_text(test->alpha) + " beta " +
                           number_text(test->beta) + ", from " + (tally.paired ? "pairs" : "games") + "): ";
        if (decision == Decision::AcceptH1) sprt += "H1 accepted (elo1)";
        else if (decision == Decision::AcceptH0) sprt += "H0 accepted (elo0)";
        else sprt += "no decision";
        lines.push_back(sprt);
    }
    return lines;
}

void log_game(std::ostream& log, const GameResult& game, const std::string& line) {
    log << "game " << game.index + 1 << " first " << engine_name(game.first) << "\n";
    if (!game.opening.empty()) {
        log << "opening";
        for (const Point p : game.opening) log << ' ' << point_text(p);
        log << "\n";
    }
    // Moves are numbered by the stones on the board, so the engines' first move follows the opening.
    size_t remark = 0;
    // The position in the remarks is kept between calls, so a remark is written once. This needs
    // them sorted by moves_before, as the loop stops at the first later one. A remark with
    // moves_before 2 comes out after the second move and before the third.
    const auto remarks_until = [&](size_t moves) {
        for (; remark < game.remarks.size() && game.remarks[remark].moves_before <= moves; ++remark)
            log << engine_name(game.remarks[remark].engine) << " said: " << game.remarks[remark].text << "\n";
    };
    for (size_t i = 0; i < game.moves.size(); ++i) {
        remarks_until(i);
        const MoveRecord& m = game.moves[i];
        log << game.opening.size() + i + 1 << ' ' << engine_name(m.engine) << ' ' << point_text(m.point) << ' '
            << m.reply_ms << " ms\n";
    }
    // Remarks made after the last move have no following move to bring them out.
    remarks_until(game.moves.size());
    if (game.remarks_dropped > 0) log << game.remarks_dropped << " more lines of the engines not kept\n";
    if (!game.detail.empty())
        log << (game.winner < 0 ? "both engines" : engine_name(1 - game.winner)) << ": " << game.detail << "\n";
    log << line << "\n\n" << std::flush;
}

}  // namespace quintet::selfplay
