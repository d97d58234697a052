#include "position/candidates.h"

#include "position/line_analysers.h"
#include "search/weights.h"

namespace quintet {

int32_t point_value(const ThreatSummary& summary) {
    int32_t total = 0;
    for (int k = 0; k < ThreatKindCount; ++k) total += PointWeights[k] * summary[k];
    return total;
}

int32_t score_point(Position& pos, int8_t x, int8_t y, int side) {
    const int32_t a = point_value(threats_after(pos, x, y, side, side));
    const int32_t b = point_value(threats_after(pos, x, y, -side, -side));
    return a + (b >> 1);
}

namespace {

enum class FilterRule { MakeFive, BlockFour, OpenFourFromThree, AnswerThreeWithThree, AnswerThree, Develop, None };

FilterRule choose_rule(const ThreatSummary& own, const ThreatSummary& opp) {
    if (own[Four] != 0 || own[OpenFour] != 0) return FilterRule::MakeFive;
    if (opp[Four] != 0) return FilterRule::BlockFour;
    if (own[OpenThree] != 0) return FilterRule::OpenFourFromThree;
    if (opp[OpenThree] != 0) return own[Three] != 0 ? FilterRule::AnswerThreeWithThree : FilterRule::AnswerThree;
    if (own[OpenTwo] == 0 && own[Three] == 0 && opp[OpenTwo] == 0 && opp[Three] == 0) return FilterRule::Develop;
    return FilterRule::None;
}

}  // namespace

void filter_candidates(Position& pos, MoveList& list) {
    const int own_side = pos.move_count % 2 == 0 ? 1 : -1;
    const int opp_side = -own_side;
    const ThreatSummary own = summary_of(pos, own_side);
    const ThreatSummary opp = summary_of(pos, opp_side);
    const FilterRule rule = choose_rule(own, opp);
    if (rule == FilterRule::None) return;

    auto t = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, own_side, own_side); };
    auto u = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, own_side, opp_side); };

    MoveList kept;
    for (const ScoredMove& c : list) {
        bool keep = false;
        switch (rule) {
            case FilterRule::MakeFive: keep = t(c)[Five] != 0; break;
            case FilterRule::BlockFour: keep = u(c)[Four] == 0; break;
            case FilterRule::OpenFourFromThree: keep = t(c)[OpenFour] != 0; break;
            case FilterRule::AnswerThreeWithThree:
                keep = u(c)[OpenThree] < opp[OpenThree] || t(c)[Four] != 0;
                break;
            case FilterRule::AnswerThree: keep = u(c)[OpenThree] < opp[OpenThree]; break;
            case FilterRule::Develop: {
                const ThreatSummary after = t(c);
                keep = after[OpenTwo] > own[OpenTwo] || after[Three] > own[Three];
                break;
            }
            case FilterRule::None: break;
        }
        if (keep) kept.push_back(c);
    }
    if (!kept.empty()) list.swap(kept);
}

}  // namespace quintet
