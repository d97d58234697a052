/*
 * Counts finished games and judges the counts. add_game finds the engine pair, adds the result to
 * the pair, to the board's totals and to both engines, then, when paired, holds the first game of
 * an encounter in `waiting` until the second arrives. pair_estimate and pair_llr read game pairs
 * or single games according to `paired`, and decide compares the ratio with the test's bounds.
 */
#include "scoreboard.h"

#include <algorithm>

#include "game_record.h"

namespace quintet::selfplay {
namespace {

// +1 when Black won, -1 when White did, 0 for a draw.
int winning_colour(const GameResult& game) {
    if (game.winner < 0) return 0;
    return game.winner == black_engine(game) ? 1 : -1;
}

// The bar parts opening from moves, so two games share a key only if both parts agree.
std::string stones_key(const GameResult& game) {
    std::string key;
    for (const Point p : game.opening) key += point_text(p) + " ";
    key += "|";
    for (const MoveRecord& m : game.moves) key.append(" ").append(point_text(m.point));
    return key;
}

}  // namespace

Scoreboard make_scoreboard(const std::vector<std::array<int, 2>>& pairs, int engines, bool paired) {
    Scoreboard board;
    board.paired = paired;
    for (const auto& p : pairs) {
        PairTally tally;
        tally.engines = p;
        board.pairs.push_back(tally);
    }
    board.engines.resize(static_cast<size_t>(engines));
    return board;
}

int pair_index(const Scoreboard& board, int a, int b) {
    for (size_t i = 0; i < board.pairs.size(); ++i) {
        const auto& e = board.pairs[i].engines;
        if ((e[0] == a && e[1] == b) || (e[0] == b && e[1] == a)) return static_cast<int>(i);
    }
    return -1;
}

void add_game(Scoreboard& board, const FinishedGame& finished) {
    const GameResult& game = finished.result;
    const int pair = pair_index(board, finished.task.engines[0], finished.task.engines[1]);
    board.pair_closed = false;
    if (pair < 0) return;
    PairTally& tally = board.pairs[static_cast<size_t>(pair)];
    // The task may name the engines the other way round: for a tally of {0, 2} and a task of {2,
    // 0}, the tally's engine 0 is side 1.
    const bool swapped = tally.engines[0] != finished.task.engines[0];
    // The pair's view: its engines[0] is side `own`.
    const int own = swapped ? 1 : 0;
    const int points = game.winner < 0 ? 1 : game.winner == own ? 2 : 0;
    if (points == 1) ++tally.games.draws;
    else if (points == 2) ++tally.games.wins;
    else ++tally.games.losses;

    ++board.counted;
    const int colour = winning_colour(game);
    if (colour > 0) ++board.black_wins;
    else if (colour < 0) ++board.white_wins;
    else ++board.draws;
    // insert reports false for a key already there, so the second and later copies count as
    // repeats, the first does not.
    if (!board.seen.insert(stones_key(game)).second) ++board.repeats;
    board.max_reply_ms = std::max(board.max_reply_ms, max_reply_ms(game));
    for (int side = 0; side < 2; ++side) {
        EngineTally& e = board.engines[static_cast<size_t>(finished.task.engines[side])];
        const SideTiming& t = game.timing[side];
        ++e.games;
        if (game.winner < 0) ++e.draws;
        else if (game.winner == side) ++e.wins;
        else ++e.losses;
        e.used_ms += t.used_ms;
        e.max_reply_ms = std::max(e.max_reply_ms, t.max_reply_ms);
        e.over_budget += t.over_budget;
        e.time_losses += t.time_losses;
        for (const MoveRecord& m : game.moves) e.moves += m.engine == side ? 1 : 0;
        // A draw has a negative winner, which equals neither 1 - 0 nor 1 - 1, so it adds no
        // forfeit.
        if (game.winner == 1 - side && game.ending != Ending::Five) ++e.forfeits[static_cast<int>(game.ending)];
        if (game.winner == 1 - side && game.ending == Ending::Illegal) ++e.illegal;
    }

    // A pair counts once both its games are in; the first waits for the second.
    if (!board.paired) return;
    // Lookup is by encounter, not by arrival, so other games may come in between the two.
    const auto at = board.waiting.find(finished.task.encounter);
    if (at == board.waiting.end()) {
        board.waiting.emplace(finished.task.encounter, Scoreboard::Half{points, colour});
        return;
    }
    const Scoreboard::Half first = at->second;
    board.waiting.erase(at);
    const int total = first.points + points;
    // Half points of two games add up to 0 to 4, the index into the tally: a win and a draw give
    // 3.
    ++tally.pairs[static_cast<size_t>(total)];
    board.pair_closed = true;
    // Two draws also total 2, so both games must have a winning colour to be a split. As the
    // colours are swapped, the same colour twice means each engine won with it.
    if (total == 2 && colour != 0 && first.colour != 0) {
        ++tally.split_pairs;
        if (colour == first.colour) ++tally.split_by_colour;
    }
}

Estimate pair_estimate(const Scoreboard& board, int pair) {
    const PairTally& t = board.pairs[static_cast<size_t>(pair)];
    return board.paired ? estimate(t.pairs) : estimate(t.games);
}

double pair_llr(const Scoreboard& board, const SprtTest& test) {
    // Needs a board with at least one pair.
    const PairTally& t = board.pairs.front();
    return board.paired ? sprt_llr(t.pairs, test.elo0, test.elo1) : sprt_llr(t.games, test.elo0, test.elo1);
}

Decision decide(const Scoreboard& board, const SprtTest& test, bool sequential) {
    // Between the two games of a pair the pair counts have not changed, so there is nothing new to
    // test.
    if (sequential && board.paired && !board.pair_closed) return Decision::None;
    const SprtBounds bounds = sprt_bounds(test.alpha, test.beta);
    const double llr = pair_llr(board, test);
    if (llr >= bounds.upper) return Decision::AcceptH1;
    if (llr <= bounds.lower) return Decision::AcceptH0;
    return Decision::None;
}

}  // namespace quintet::selfplay
