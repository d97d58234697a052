#include "search/evaluation.h"

#include "position/forbidden_moves.h"
#include "protocol/settings.h"
#include "search/weights.h"

namespace quintet {

int32_t static_eval(const Position& pos) {
    const ThreatSummary& own = summary_of(pos, pos.side_to_move);
    const ThreatSummary& other = summary_of(pos, -pos.side_to_move);
    int32_t score = 0;
    for (int k = 0; k < ThreatKindCount; ++k) {
        // The difference wraps like the counters before it is widened.
        const int8_t d = static_cast<int8_t>(own[k] - other[k]);
        score += static_cast<int32_t>(d) * EvalWeights[k];
    }
    return score;
}

namespace {

// The last steps of the outcome test, once neither side's fours decide it: the threes.
inline int outcome_of_threes(const ThreatSummary& mover, const ThreatSummary& last, int winner) {
    if (mover[Three] != 0 || mover[OpenThree] != 0) return 0;
    // Under renju Black's open three may have only forbidden points to become an open four.
    if (last[Four] + last[OpenThree] >= 2) return winner == 1 && settings.rule == Rule::Renju ? 0 : winner;
    return 0;
}

// Under renju, Black to move facing one White four: Black cannot block it on a point it
// may not play. Out of line and reached by a tail call, so that the test under any other
// rule keeps its frameless path.
[[gnu::noinline]] int renju_outcome_facing_four(const Position& pos) {
    if (black_cannot_block_four(pos)) return -1;
    return outcome_of_threes(pos.threats[0], pos.threats[1], -1);
}

}  // namespace

int outcome_test(const Position& pos) {
    if (pos.threats[0][Five] > 0) return 1;
    if (pos.threats[1][Five] > 0) return -1;
    const bool even = pos.move_count % 2 == 0;
    const ThreatSummary& mover = pos.threats[even ? 0 : 1];
    const ThreatSummary& last = pos.threats[even ? 1 : 0];
    const int winner = even ? -1 : 1;
    if (mover[Four] != 0 || mover[OpenFour] != 0) return 0;
    if (last[OpenFour] != 0) return winner;
    if (last[Four] >= 2) return winner;
    if (last[Four] == 1 && even && settings.rule == Rule::Renju) return renju_outcome_facing_four(pos);
    return outcome_of_threes(mover, last, winner);
}

}  // namespace quintet
