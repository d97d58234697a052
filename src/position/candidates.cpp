#include "position/candidates.h"

#include <algorithm>
#include <bit>

#include "position/line_analysers.h"
#include "position/threat_steps.h"
#include "protocol/settings.h"
#include "search/weights.h"

namespace quintet {

namespace {

// score_point of a candidate: its own threats with its stone there, plus half of what
// the other side's would be with the other side's stone there.
int32_t score_of(const Candidate& c) {
    return point_value(c.t()) + (point_value(after_stone(*c.other_summary, *c.effect, -c.own, -c.own)) >> 1);
}

// The searches' own answers to each step; a quiet position keeps the moves that
// develop a line, and only while neither side has an open two or a three yet.
bool quiet_enough_to_develop(const ThreatSummary& own, const ThreatSummary& opp) {
    return own[OpenTwo] == 0 && own[Three] == 0 && opp[OpenTwo] == 0 && opp[Three] == 0;
}

bool keeps(ThreatStep step, const Candidate& c, const ThreatSummary& own, const ThreatSummary& opp) {
    switch (step) {
        case ThreatStep::MakeFive: return makes_five(c);
        case ThreatStep::BlockFour: return leaves_no_four(c);
        case ThreatStep::MakeOpenFour: return makes_open_four(c);
        case ThreatStep::AnswerOpenThree: return answers_open_three(c, own, opp);
        case ThreatStep::Quiet: return c.t()[OpenTwo] > own[OpenTwo] || c.t()[Three] > own[Three];
    }
    return false;
}

// The engine is single-threaded; the points of one list are kept between its
// filter and its scores.
const PointEffect* effect_of[BoardCells];

template <bool Score>
size_t filter_list(const Position& pos, ScoredMove* list, size_t count) {
    const int own_side = pos.move_count % 2 == 0 ? 1 : -1;
    const ThreatSummary own = summary_of(pos, own_side);
    const ThreatSummary opp = summary_of(pos, -own_side);
    const ThreatStep step = threat_step(own, opp);
    const KindLanes own_lanes = lanes_of(own), opp_lanes = lanes_of(opp);
    const auto candidate = [&](size_t i) { return Candidate{effect_of[i], &own_lanes, &opp_lanes, own_side}; };
    for (size_t i = 0; i < count; ++i) effect_of[i] = &point_effect(pos, list[i].move.x, list[i].move.y);

    size_t kept = 0;
    if (step != ThreatStep::Quiet || quiet_enough_to_develop(own, opp)) {
        for (size_t i = 0; i < count; ++i) {
            const Candidate c = candidate(i);
            if (keeps(step, c, own, opp)) {
                list[kept] = list[i];
                effect_of[kept] = effect_of[i];
                ++kept;
            }
        }
    }
    if (kept != 0) count = kept;  // when nothing passes, the list stays as it was
    if constexpr (Score) {
        // The side to move is `own`, so the score reads the same points again.
        for (size_t i = 0; i < count; ++i) list[i].score = score_of(candidate(i));
    }
    return count;
}

}  // namespace

int32_t score_point(const Position& pos, int8_t x, int8_t y, int side) {
    const KindLanes own = lanes_of(summary_of(pos, side)), opp = lanes_of(summary_of(pos, -side));
    return score_of(Candidate{&point_effect(pos, x, y), &own, &opp, side});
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

namespace {

// The stones of row x (both colours), bit y + LinePad for the point (x, y); none off the board.
uint64_t stones_in_row(const Position& pos, int x) {
    if (x < 0 || x >= settings.board_size) return 0;
    return pos.lines.stones[0][x][0] | pos.lines.stones[0][x][1];
}

}  // namespace

// A point's proximity is 2 for each stone next to it (on one of the 8 rays) and 1
// for each stone two steps away on a ray, so it is at least 2 exactly when a stone
// is next to it or two stones are two steps away. Reading that from the stones'
// row bits finds the same points as the proximity grid, row by row.
size_t collect_near_points(const Position& pos, ScoredMove* out) {
    // Only points within two of a stone can be near one: the stones' box grown by two.
    const StoneBounds& box = pos.bounds[pos.move_count];
    const int last = settings.board_size - 1;
    const int x0 = std::max(0, box.min_x - 2), x1 = std::min(last, box.max_x + 2);
    const int y0 = std::max(0, box.min_y - 2), y1 = std::min(last, box.max_y + 2);
    const uint64_t columns = ((uint64_t{2} << (y1 + LinePad)) - 1) & ~((uint64_t{1} << (y0 + LinePad)) - 1);
    size_t count = 0;
    for (int x = x0; x <= x1; ++x) {
        const uint64_t far_below = stones_in_row(pos, x - 2), below = stones_in_row(pos, x - 1);
        const uint64_t here = stones_in_row(pos, x);
        const uint64_t above = stones_in_row(pos, x + 1), far_above = stones_in_row(pos, x + 2);
        const uint64_t next_rows = below | here | above;
        const uint64_t next_to = next_rows | next_rows << 1 | next_rows >> 1;
        // At least two of the eight points two steps away along a ray.
        uint64_t one = 0, two = 0;
        for (const uint64_t m : {here << 2, here >> 2, far_below, far_above, far_below << 2, far_below >> 2,
                                 far_above << 2, far_above >> 2}) {
            two |= one & m;
            one |= m;
        }
        for (uint64_t near = (next_to | two) & ~here & columns; near != 0; near &= near - 1) {
            const int y = std::countr_zero(near) - LinePad;
            out[count++] = ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, 0};
        }
    }
    return count;
}

}  // namespace quintet
