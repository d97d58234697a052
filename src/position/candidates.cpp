#include "position/candidates.h"

#include "position/line_analysers.h"
#include "position/threat_steps.h"
#include "protocol/settings.h"
#include "search/weights.h"

namespace quintet {

int32_t point_value(const ThreatSummary& summary) {
    int32_t total = 0;
    for (int k = 0; k < ThreatKindCount; ++k) total += PointWeights[k] * summary[k];
    return total;
}

namespace {

// The summaries one empty point is judged by, each computed once when first
// asked for: the filter and the score share them. `own` is the side to move.
struct PointProbe {
    const Position* pos;
    int x, y, own;
    bool has_t = false, has_opp = false;
    ThreatSummary own_after_own = {}, opp_after_own = {}, opp_after_opp = {};

    // threats_after(P, own, own)
    const ThreatSummary& t() {
        if (!has_t) {
            own_after_own = threats_after(*pos, x, y, own, own);
            has_t = true;
        }
        return own_after_own;
    }
    void read_opponent() {
        if (!has_opp) {
            threats_after_either(*pos, x, y, -own, opp_after_opp, opp_after_own);
            has_opp = true;
        }
    }
    // threats_after(P, own, opp)
    const ThreatSummary& u() {
        read_opponent();
        return opp_after_own;
    }
    int32_t score() {
        read_opponent();
        return point_value(t()) + (point_value(opp_after_opp) >> 1);
    }
};

// The searches' own answers to each step; a quiet position keeps the moves that
// develop a line, and only while neither side has an open two or a three yet.
bool quiet_enough_to_develop(const ThreatSummary& own, const ThreatSummary& opp) {
    return own[OpenTwo] == 0 && own[Three] == 0 && opp[OpenTwo] == 0 && opp[Three] == 0;
}

bool keeps(ThreatStep step, PointProbe& c, const ThreatSummary& own, const ThreatSummary& opp) {
    switch (step) {
        case ThreatStep::MakeFive: return makes_five(c);
        case ThreatStep::BlockFour: return leaves_no_four(c);
        case ThreatStep::MakeOpenFour: return makes_open_four(c);
        case ThreatStep::AnswerOpenThree: return answers_open_three(c, own, opp);
        case ThreatStep::Quiet: return c.t()[OpenTwo] > own[OpenTwo] || c.t()[Three] > own[Three];
    }
    return false;
}

// The engine is single-threaded; the probes of one list are kept between its
// filter and its scores.
PointProbe probes[BoardCells];
uint16_t kept_at[BoardCells];

template <bool Score>
size_t filter_list(const Position& pos, ScoredMove* list, size_t count) {
    const int own_side = pos.move_count % 2 == 0 ? 1 : -1;
    const ThreatSummary own = summary_of(pos, own_side);
    const ThreatSummary opp = summary_of(pos, -own_side);
    const ThreatStep step = threat_step(own, opp);
    for (size_t i = 0; i < count; ++i) probes[i] = PointProbe{&pos, list[i].move.x, list[i].move.y, own_side};

    size_t kept = 0;
    if (step != ThreatStep::Quiet || quiet_enough_to_develop(own, opp)) {
        for (size_t i = 0; i < count; ++i) {
            if (keeps(step, probes[i], own, opp)) kept_at[kept++] = static_cast<uint16_t>(i);
        }
    }
    if (kept != 0) {
        for (size_t k = 0; k < kept; ++k) {
            list[k] = list[kept_at[k]];
            if constexpr (Score) probes[k] = probes[kept_at[k]];
        }
        count = kept;
    }
    if constexpr (Score) {
        // The side to move is `own`, so the score reuses the filter's summaries.
        for (size_t i = 0; i < count; ++i) list[i].score = probes[i].score();
    }
    return count;
}

}  // namespace

int32_t score_point(const Position& pos, int8_t x, int8_t y, int side) {
    PointProbe probe{&pos, x, y, side};
    return probe.score();
}

size_t filter_candidates(const Position& pos, ScoredMove* list, size_t count) {
    return filter_list<false>(pos, list, count);
}

void filter_candidates(const Position& pos, MoveList& list) {
    list.resize(filter_candidates(pos, list.data(), list.size()));
}

size_t filter_and_score_candidates(const Position& pos, ScoredMove* list, size_t count) {
    return filter_list<true>(pos, list, count);
}

size_t collect_near_points(const Position& pos, ScoredMove* out) {
    const int n = settings.board_size;
    size_t count = 0;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] == 0 && pos.proximity[x][y] >= 2) {
                out[count++] = ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, 0};
            }
        }
    }
    return count;
}

}  // namespace quintet
