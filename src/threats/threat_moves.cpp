#include "threats/threat_moves.h"

#include "position/candidates.h"
#include "position/line_analysers.h"
#include "position/threat_steps.h"

namespace quintet {
namespace {

int side_of(const Position& pos) { return pos.move_count % 2 == 0 ? 1 : -1; }

int lines_of_three_to_four(const KindLanes& s) { return s[OpenTwo] + s[Three] + s[OpenThree] + s[Four]; }

// Keeps the candidates that pass `keep`, in their order, at the front.
template <typename Keep>
size_t keep_if(const Position& pos, ScoredMove* list, size_t count, Keep keep) {
    const int own = side_of(pos);
    const KindLanes own_summary = lanes_of(summary_of(pos, own));
    const KindLanes other_summary = lanes_of(summary_of(pos, -own));
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const Candidate c{&point_effect(pos, list[i].move.x, list[i].move.y), &own_summary, &other_summary, own};
        if (keep(c)) list[kept++] = list[i];
    }
    return kept;
}

struct Sides {
    ThreatSummary own, other;
};

Sides sides_of(const Position& pos) {
    const int own = side_of(pos);
    return Sides{summary_of(pos, own), summary_of(pos, -own)};
}

}  // namespace

size_t attack_moves_threes(const Position& pos, ScoredMove* list, size_t count) {
    const Sides sides = sides_of(pos);
    const ThreatSummary& own = sides.own;
    const ThreatSummary& other = sides.other;
    switch (threat_step(own, other)) {
        case ThreatStep::MakeFive: return keep_if(pos, list, count, [](const auto& c) { return makes_five(c); });
        case ThreatStep::BlockFour: return keep_if(pos, list, count, [](const auto& c) { return leaves_no_four(c); });
        case ThreatStep::MakeOpenFour:
            return keep_if(pos, list, count, [](const auto& c) { return makes_open_four(c); });
        // The attacker answers an open three only by blocking it with an open three of its
        // own, or with a four, and keeps building: at least two lines of kinds OpenTwo..Four.
        case ThreatStep::AnswerOpenThree:
            return keep_if(pos, list, count, [&](const auto& c) {
                const KindLanes after = c.t();
                const bool blocks_with_three = after[OpenThree] != 0 && lowers_open_threes(c, other);
                return (blocks_with_three || after[Four] != 0) && lines_of_three_to_four(after) >= 2;
            });
        case ThreatStep::Quiet:
            return keep_if(pos, list, count, [](const auto& c) {
                const KindLanes after = c.t();
                return (after[OpenThree] != 0 || after[Four] != 0) && lines_of_three_to_four(after) >= 2;
            });
    }
    return 0;
}

size_t attack_moves_fours(const Position& pos, ScoredMove* list, size_t count) {
    const Sides sides = sides_of(pos);
    const ThreatSummary& own = sides.own;
    const ThreatSummary& other = sides.other;
    switch (threat_step(own, other)) {
        case ThreatStep::MakeFive: return keep_if(pos, list, count, [](const auto& c) { return makes_five(c); });
        case ThreatStep::BlockFour: return 0;  // the fours stage never blocks
        case ThreatStep::MakeOpenFour:
            return keep_if(pos, list, count, [](const auto& c) { return makes_open_four(c); });
        // The other side's open threes are not looked at: a four while a three remains.
        case ThreatStep::AnswerOpenThree:
        case ThreatStep::Quiet:
            return keep_if(pos, list, count, [](const auto& c) { return c.t()[Four] != 0 && c.t()[Three] != 0; });
    }
    return 0;
}

// Here the side to move is the defender and the other side the attacker.
size_t defence_moves(const Position& pos, ScoredMove* list, size_t count) {
    const Sides sides = sides_of(pos);
    const ThreatSummary& own = sides.own;
    const ThreatSummary& other = sides.other;
    switch (threat_step(own, other)) {
        // A defender with a four of its own, or with an open three, ends the line, and so
        // does an attacker whose last move left neither a four nor an open three.
        case ThreatStep::MakeFive:
        case ThreatStep::MakeOpenFour:
        case ThreatStep::Quiet: return 0;
        case ThreatStep::BlockFour: return keep_if(pos, list, count, [](const auto& c) { return leaves_no_four(c); });
        case ThreatStep::AnswerOpenThree:
            return keep_if(pos, list, count, [&](const auto& c) { return answers_open_three(c, own, other); });
    }
    return 0;
}

int32_t threat_order_score(const Position& pos, int8_t x, int8_t y, int colour) {
    ThreatSummary first;
    ThreatSummary second;
    const PointEffect& e = point_effect(pos, x, y);  // both colours' lines from one reading
    add_point_windows(first, e, 1, colour);
    add_point_windows(second, e, -1, colour);
    const int32_t va = point_value(first);
    const int32_t vb = point_value(second);
    return colour == 1 ? va - (vb >> 1) : vb - (va >> 1);
}

}  // namespace quintet
