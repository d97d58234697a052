#include "marks.h"

#include "search/weights.h"

namespace quintet::review {
namespace {

bool engine_proves_loss(const EngineView& engine) { return engine.searched && engine.score == LossScore; }

}  // namespace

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
    v.misses = before.win == Proof::Yes && after.lost == Proof::No && checks.win_kept == Proof::No &&
               !engine_proves_loss(after.engine);
    v.lets_in = after.win == Proof::Yes && before.lost != Proof::Yes && checks.kept_out == Proof::Yes &&
                !engine_proves_loss(before.engine);
    return v;
}

}  // namespace quintet::review
