#include "threats/threat_moves.h"

#include "position/candidates.h"
#include "position/line_analysers.h"

namespace quintet {
namespace {

int side_of(const Position& pos) { return pos.move_count % 2 == 0 ? 1 : -1; }

int lines_of_three_to_four(const ThreatSummary& s) { return s[OpenTwo] + s[Three] + s[OpenThree] + s[Four]; }

// Keeps the candidates that pass `keep`, in their order, at the front.
template <typename Keep>
size_t keep_if(ScoredMove* list, size_t count, Keep keep) {
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (keep(list[i])) list[kept++] = list[i];
    }
    return kept;
}

}  // namespace

size_t attack_moves_threes(const Position& pos, ScoredMove* list, size_t count) {
    const int own_side = side_of(pos);
    const int other_side = -own_side;
    const ThreatSummary own = summary_of(pos, own_side);
    const ThreatSummary other = summary_of(pos, other_side);
    auto t = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, own_side, own_side); };
    auto u = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, own_side, other_side); };

    if (own[Four] != 0 || own[OpenFour] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return t(c)[Five] != 0; });
    }
    if (other[Four] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return u(c)[Four] == 0; });
    }
    if (own[OpenThree] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return t(c)[OpenFour] != 0; });
    }
    if (other[OpenThree] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) {
            const ThreatSummary after = t(c);
            const bool blocks_with_three = after[OpenThree] != 0 && u(c)[OpenThree] < other[OpenThree];
            return (blocks_with_three || after[Four] != 0) && lines_of_three_to_four(after) >= 2;
        });
    }
    return keep_if(list, count, [&](const ScoredMove& c) {
        const ThreatSummary after = t(c);
        return (after[OpenThree] != 0 || after[Four] != 0) && lines_of_three_to_four(after) >= 2;
    });
}

size_t attack_moves_fours(const Position& pos, ScoredMove* list, size_t count) {
    const int own_side = side_of(pos);
    const ThreatSummary own = summary_of(pos, own_side);
    const ThreatSummary other = summary_of(pos, -own_side);
    auto t = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, own_side, own_side); };

    if (own[Four] != 0 || own[OpenFour] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return t(c)[Five] != 0; });
    }
    if (other[Four] != 0) return 0;
    if (own[OpenThree] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return t(c)[OpenFour] != 0; });
    }
    return keep_if(list, count, [&](const ScoredMove& c) {
        const ThreatSummary after = t(c);
        return after[Four] != 0 && after[Three] != 0;
    });
}

size_t defence_moves(const Position& pos, ScoredMove* list, size_t count) {
    const int defender = side_of(pos);
    const int attacker = -defender;
    const ThreatSummary od = summary_of(pos, defender);
    const ThreatSummary oa = summary_of(pos, attacker);
    auto s = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, defender, attacker); };
    auto w = [&](const ScoredMove& c) { return threats_after(pos, c.move.x, c.move.y, defender, defender); };

    if (od[Four] != 0 || od[OpenFour] != 0) return 0;
    if (oa[Four] != 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return s(c)[Four] == 0; });
    }
    if (od[OpenThree] != 0 || oa[OpenThree] == 0) return 0;
    if (od[Three] == 0) {
        return keep_if(list, count, [&](const ScoredMove& c) { return s(c)[OpenThree] < oa[OpenThree]; });
    }
    return keep_if(list, count,
                   [&](const ScoredMove& c) { return s(c)[OpenThree] < oa[OpenThree] || w(c)[Four] != 0; });
}

int32_t threat_order_score(const Position& pos, int8_t x, int8_t y, int colour) {
    ThreatSummary first;
    ThreatSummary second;
    add_point_windows(first, pos, x, y, 1, colour);
    add_point_windows(second, pos, x, y, -1, colour);
    const int32_t va = point_value(first);
    const int32_t vb = point_value(second);
    return colour == 1 ? va - (vb >> 1) : vb - (va >> 1);
}

}  // namespace quintet
