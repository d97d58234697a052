#include "marks.h"

#include "search/weights.h"

namespace quintet::review {
namespace {}  // namespace

BlackView black_view(const ReviewGame& game, const GameFacts& facts, size_t k) {
    BlackView view;
    const size_t stones = game.record.moves.size();
    for (; k <= stones; ++k) {
        const int to_move = k % 2 == 0 ? 1 : -1;
        const PositionFacts& f = facts.positions[k];
        if (k == stones && game.winner != 0) {
            view.winner = game.winner;
        } else if (f.win == Proof::Yes) {
            view.winner = to_move;
        } else if (f.lost == Proof::Yes) {
            view.winner = -to_move;
        } else if (f.engine.searched && (f.engine.score == WinScore || f.engine.score == LossScore)) {
            view.winner = f.engine.score == WinScore ? to_move : -to_move;
        } else if (f.engine.searched) {
            view.black_score = to_move * f.engine.score;
        } else if (k < stones && f.engine.move && f.engine.move->x == game.record.moves[k].point.x &&
                   f.engine.move->y == game.record.moves[k].point.y) {
            continue;  // the one move to play was played: the value after it
        }
        return view;
    }
    return view;
}

bool judged(const ReviewGame& game, size_t index) {
    const sgf::RecordMove& m = game.record.moves[index];
    return !m.setup && !m.opening;
}

bool made_five(const ReviewGame& game, size_t index) {
    return game.winner != 0 && index + 1 == game.record.moves.size();
}

bool needs_win_kept_check(const ReviewGame& game, const GameFacts& facts, size_t index) {
    return judged(game, index) && !made_five(game, index) && facts.positions[index].win == Proof::Yes &&
           facts.positions[index + 1].lost != Proof::Yes;
}

bool needs_kept_out_check(const ReviewGame& game, const GameFacts& facts, size_t index) {
    return judged(game, index) && !made_five(game, index) && facts.positions[index + 1].win == Proof::Yes &&
           facts.positions[index].lost != Proof::Yes;
}

bool mover_wins_after(const ReviewGame& game, const GameFacts& facts, size_t index) {
    if (index < game.setup) return false;
    return made_five(game, index) || facts.positions[index + 1].lost == Proof::Yes ||
           facts.checks[index].win_kept == Proof::Yes;
}

MoveVerdict judge_move(const ReviewGame& game, const GameFacts& facts, size_t index) {
    MoveVerdict v;
    if (!judged(game, index)) return v;
    const PositionFacts& before = facts.positions[index];
    const PositionFacts& after = facts.positions[index + 1];
    const MoveChecks& checks = facts.checks[index];
    const bool wins_after = mover_wins_after(game, facts, index);
    if (wins_after) {
        const bool won_already = index >= game.setup + 2 && mover_wins_after(game, facts, index - 2);
        v.keeps = won_already;
        v.starts = !won_already;
        return v;
    }
    // A proof that the mover still wins after all, or was lost already, withdraws the mark.
    const int mover = index % 2 == 0 ? 1 : -1;
    v.misses = before.win == Proof::Yes && after.lost == Proof::No && checks.win_kept == Proof::No &&
               black_view(game, facts, index + 1).winner != mover;
    v.lets_in = after.win == Proof::Yes && before.lost != Proof::Yes && checks.kept_out == Proof::Yes &&
                black_view(game, facts, index).winner != -mover;
    return v;
}

}  // namespace quintet::review
