/*
 * Reviews games in two rounds of worker tasks and then judges them. The first round gathers the
 * facts of the positions from the setup on, the second runs the kept-out check for the moves those
 * facts single out, and judge_game turns both into verdicts. Tasks and answers travel as text: a
 * task line names a kind, a game and an index, and the answer is JSON that is matched to its task
 * by its place in the list. The functions after review_games read a finished review and derive
 * what the outputs show.
 */
#include "review_run.h"

#include <sstream>

#include "review_json.h"
#include "search/weights.h"
#include "worker_pool.h"

namespace quintet::review {
namespace {

// A task is "<kind> <game> <index>": F the facts of the position after `index` stones, O the
// kept-out check of the move at `index`.
std::string task(char kind, size_t game, size_t index) {
    // Games count from 0 here: task('F', 0, 5) gives "F 0 5", which the stream reads below split
    // at the spaces again.
    return std::string(1, kind) + " " + std::to_string(game) + " " + std::to_string(index);
}

}  // namespace

bool review_games(const std::vector<ReviewGame>& games, const ReviewOptions& options, std::vector<GameReview>& reviews,
                  std::string& error) {
    reviews.assign(games.size(), GameReview{});
    std::vector<std::vector<match::Point>> stones;
    for (const ReviewGame& g : games) stones.push_back(stones_of(g));
    // Serves both rounds. It holds its surroundings by reference, so an O task sees the facts that
    // the first round stored in reviews.
    const Work work = [&](const std::string& line) {
        std::istringstream in(line);
        char kind = 0;
        size_t g = 0, index = 0;
        in >> kind >> g >> index;
        const ReviewGame& game = games[g];
        const int size = game.record.size;
        if (kind == 'F') {
            // After Black's move on a forbidden point the game is over: nothing to find out.
            if (index == stones[g].size() && game.forbidden != Forbidden::None)
                return facts_json(PositionFacts{}).dump();
            return facts_json(position_facts(size, stones[g], index, options.budgets, game.rule)).dump();
        }
        MoveChecks checks;
        const PositionFacts& before = reviews[g].facts.positions[index];
        check_kept_out(size, game.rule, stones[g], index, before.engine.move, before.holds, options.budgets, checks);
        return checks_json(checks).dump();
    };

    std::vector<std::string> tasks, results;
    for (size_t g = 0; g < games.size(); ++g) {
        // n stones have n + 1 positions, the empty board included. Entries before the setup get no
        // task and keep their default facts.
        reviews[g].facts.positions.assign(stones[g].size() + 1, PositionFacts{});
        reviews[g].facts.checks.assign(stones[g].size(), MoveChecks{});
        for (size_t k = games[g].setup; k <= stones[g].size(); ++k) tasks.push_back(task('F', g, k));
    }
    if (!run_in_workers(options.jobs, tasks, work, results, error)) return false;
    for (size_t t = 0; t < tasks.size(); ++t) {
        std::istringstream in(tasks[t]);
        char kind = 0;
        size_t g = 0, k = 0;
        in >> kind >> g >> k;
        reviews[g].facts.positions[k] = facts_from_json(nlohmann::json::parse(results[t]));
    }

    // This has to wait until the first answers are stored, since needs_kept_out_check reads them.
    // Moves that need no check keep the default MoveChecks assigned above.
    tasks.clear();
    for (size_t g = 0; g < games.size(); ++g)
        for (size_t i = games[g].setup; i < stones[g].size(); ++i)
            if (needs_kept_out_check(games[g], reviews[g].facts, i)) tasks.push_back(task('O', g, i));
    if (!run_in_workers(options.jobs, tasks, work, results, error)) return false;
    for (size_t t = 0; t < tasks.size(); ++t) {
        std::istringstream in(tasks[t]);
        char kind = 0;
        size_t g = 0, i = 0;
        in >> kind >> g >> i;
        reviews[g].facts.checks[i] = checks_from_json(nlohmann::json::parse(results[t]));
    }
    for (size_t g = 0; g < games.size(); ++g) reviews[g].verdicts = judge_game(games[g], reviews[g].facts);
    return true;
}

BlackView black_view(const ReviewGame& game, const GameReview& review, size_t k) {
    return black_view(game, review.facts, k);
}

ForcingLine explaining_line(const ReviewGame& game, const GameReview& review, size_t index) {
    const MoveVerdict& v = review.verdicts[index];
    const PositionFacts& before = review.facts.positions[index];
    const PositionFacts& after = review.facts.positions[index + 1];
    // The order decides when a move has several marks: one that misses a win and also lets one in
    // shows the missed win.
    if (v.misses) return before.win_line;
    if (v.lets_in) return after.win_line;
    // The side to move after the move may be the winner or the loser, so the line comes from
    // whichever proof holds. A move that made five or was forbidden gets no line.
    if (v.win_proven && !made_five(game, index) && !v.forbidden)
        return after.win == Proof::Yes ? after.win_line : after.lost_line;
    return {};
}

bool engine_choice(const ReviewGame& game, const GameReview& review, size_t index) {
    const std::optional<match::Point>& e = review.facts.positions[index].engine.move;
    const match::Point p = game.record.moves[index].point;
    return e && same_point(*e, p);
}

// A proof after the move goes before anything the engine says, and a claimed win or loss goes
// before a number, so at most one of the three fields is filled from the engine's own score.
PlayedValue played_value(const ReviewGame& game, const GameReview& review, size_t index) {
    const int mover = index % 2 == 0 ? 1 : -1;
    PlayedValue out;
    const BlackView after = black_view(game, review, index + 1);
    out.proven_winner = after.winner;
    const EngineView& e = review.facts.positions[index].engine;
    if (out.proven_winner == 0 && engine_choice(game, review, index) && e.searched) {
        // The engine's own score for the move it chose: one move, one score.
        if (e.score == WinScore || e.score == LossScore) {
            // The score is the mover's: for White (-1), LossScore gives +1, a win claimed for
            // Black.
            out.engine_winner = e.score == WinScore ? mover : -mover;
        } else {
            out.score = e.score;
        }
        return out;
    }
    out.engine_winner = after.engine_winner;
    // black_score is seen from Black's side, so 120 becomes -120 for a White move.
    if (after.black_score) out.score = mover * *after.black_score;
    return out;
}

}  // namespace quintet::review
