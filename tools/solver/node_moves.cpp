#include "node_moves.h"

#include "renju_points.h"

namespace quintet::solver {
namespace {

void add(NodeMoves& out, int cell, uint8_t kind) {
    if (out.count < MaxNodeMoves) {
        out.cell[out.count] = cell;
        out.kind[out.count] = kind;
        ++out.count;
    }
}

bool listed(const NodeMoves& out, int cell) {
    for (int i = 0; i < out.count; ++i)
        if (out.cell[i] == cell) return true;
    return false;
}

}  // namespace

void attack_moves(ThreatBoard& b, bool threes, NodeMoves& out) {
    out = NodeMoves{};
    const int a = side_to_move(b);
    const ColourThreats& own = threats_of(b, a);
    const ColourThreats& other = threats_of(b, -a);
    const bool black_limited = b.rule == Rule::Renju && a == 1;
    const bool white_renju = b.rule == Rule::Renju && a == -1;
    if (own.five_count > 0) {
        out.state = NodeState::Won;
        out.plies = 1;
        add(out, own.fives.first(), static_cast<uint8_t>(AttackKind::Five));
        return;
    }
    if (other.five_count >= 2) {
        out.state = NodeState::NotWon;
        return;
    }
    if (other.five_count == 1) {
        const int block = other.fives.first();
        if (black_limited && black_forbidden(b, block)) {
            out.state = NodeState::NotWon;  // Black may not block: White makes five
            return;
        }
        add(out, block, static_cast<uint8_t>(AttackKind::Block));
        return;
    }
    // The defender has no five-point and cannot block two.
    int won_at = -1;
    uint8_t won_kind = static_cast<uint8_t>(AttackKind::Double);
    if (!black_limited) {
        won_at = own.doubles.first();
    } else {
        own.doubles.for_each([&](int q) {
            if (won_at < 0 && !black_forbidden(b, q)) won_at = q;
        });
    }
    if (won_at < 0 && white_renju) {
        won_at = winning_four_point(b);
        won_kind = static_cast<uint8_t>(AttackKind::Four);
    }
    if (won_at >= 0) {
        out.state = NodeState::Won;
        out.plies = 3;
        add(out, won_at, won_kind);
        return;
    }
    own.fours.for_each([&](int c) {
        if (!black_limited || !black_forbidden(b, c)) add(out, c, static_cast<uint8_t>(AttackKind::Four));
    });
    if (threes)
        own.threes.for_each([&](int c) {
            if (own.fours.has(c)) return;
            if (!makes_double_threat(b, a, c) && !(white_renju && makes_winning_four(b, c))) return;
            if (!black_limited || !black_forbidden(b, c)) add(out, c, static_cast<uint8_t>(AttackKind::Three));
        });
    if (out.count == 0) out.state = NodeState::NotWon;
}

namespace {

// The replies that stop Black's double point q by the cells of its lines: q itself, or, when
// it makes exactly two five-points, either of them (a stone there leaves q one).
bool stops_by_cells(const ThreatBoard& b, int q, int r) {
    if (r == q) return true;
    int gained[32];
    const int g = gained_cells(b, 1, q, gained);
    return g == 2 && (r == gained[0] || r == gained[1]);
}

// Keeps, of the `count` replies in `cells` (every empty cell the side to move may play when
// count is negative), those for which `holds` is true; returns how many are kept.
template <typename Holds>
int keep_replies(ThreatBoard& b, int* cells, int count, Holds holds) {
    int kept = 0;
    if (count < 0) {
        const bool black = side_to_move(b) == 1;
        for (int x = 0; x < b.size; ++x)
            for (int y = 0; y < b.size; ++y) {
                const int r = cell_of(x, y);
                if (stone_at(b, x, y) == 0 && !(black && black_forbidden(b, r)) && holds(r)) cells[kept++] = r;
            }
        return kept;
    }
    for (int i = 0; i < count; ++i)
        if (holds(cells[i])) cells[kept++] = cells[i];
    return kept;
}

}  // namespace

void defence_moves(ThreatBoard& b, NodeMoves& out) {
    out = NodeMoves{};
    const int d = side_to_move(b);
    const ColourThreats& own = threats_of(b, d);
    const ColourThreats& attacker = threats_of(b, -d);
    const bool black_limited = b.rule == Rule::Renju && d == 1;
    const bool black_attacks = b.rule == Rule::Renju && d == -1;
    if (own.five_count > 0) {
        out.state = NodeState::NotWon;  // the defender makes five
        return;
    }
    if (attacker.five_count >= 2) {
        out.state = NodeState::Won;
        out.plies = 2;
        return;
    }
    if (attacker.five_count == 1) {
        const int five = attacker.fives.first();
        if (black_limited && black_forbidden(b, five)) {
            out.state = NodeState::Won;  // Black may not block it
            out.plies = 2;
            return;
        }
        add(out, five, static_cast<uint8_t>(DefenceKind::Block));
        return;
    }
    // The replies that stop every threat. Under renju they are read off the rules module where
    // the threat is one only the rule makes: any reply could turn a point forbidden or allowed.
    int stops[MaxNodeMoves];
    int stop_count = -1;  // not yet restricted
    if (attacker.doubles.empty()) {
        // White's fours whose five-point Black may not take: a reply holds against one only on
        // the four's point or its five-point, or where it makes that five-point Black's to play.
        int fours[32][2];
        const int n = black_limited ? winning_four_points(b, fours, 32) : 0;
        if (n == 0) {
            out.state = NodeState::NotWon;  // no threat: the defender is free
            return;
        }
        for (int i = 0; i < n; ++i) {
            const int q = fours[i][0], five = fours[i][1];
            stop_count = keep_replies(b, stops, stop_count, [&](int r) {
                return r == q || r == five || !black_forbidden_with(b, five, r, q);
            });
        }
    } else {
        // The points that stop every double point q: q itself, or, when q makes exactly two
        // five-points, either of them (a stone there leaves q one). A double point of Black's
        // counts only where Black may play it; one that a White stone could make forbidden is
        // stopped by such a stone too, so it restricts the replies only after the others.
        int turning[32];
        int turning_count = 0;
        attacker.doubles.for_each([&](int q) {
            if (stop_count == 0) return;
            if (black_attacks) {
                if (black_forbidden(b, q)) return;
                if (black_point_may_turn_forbidden(b, q)) {
                    if (turning_count < 32) turning[turning_count++] = q;
                    return;
                }
            }
            int gained[32];
            const int g = gained_cells(b, -d, q, gained);
            int mine[3] = {q, -1, -1};
            int n = 1;
            if (g == 2) {
                mine[1] = gained[0];
                mine[2] = gained[1];
                n = 3;
            }
            if (stop_count < 0) {
                for (int i = 0; i < n; ++i) stops[i] = mine[i];
                stop_count = n;
                return;
            }
            int kept = 0;
            for (int i = 0; i < stop_count; ++i) {
                bool in = false;
                for (int j = 0; j < n; ++j) in = in || stops[i] == mine[j];
                if (in) stops[kept++] = stops[i];
            }
            stop_count = kept;
        });
        for (int i = 0; i < turning_count && stop_count != 0; ++i) {
            const int q = turning[i];
            stop_count = keep_replies(b, stops, stop_count, [&](int r) {
                return stops_by_cells(b, q, r) || black_forbidden_with_white(b, q, r);
            });
        }
        if (stop_count < 0) {
            out.state = NodeState::NotWon;  // every double point is forbidden to Black
            return;
        }
    }
    for (int i = 0; i < stop_count; ++i)
        if (!black_limited || !black_forbidden(b, stops[i]))
            add(out, stops[i], static_cast<uint8_t>(DefenceKind::Block));
    own.fours.for_each([&](int c) {
        if (!listed(out, c) && (!black_limited || !black_forbidden(b, c)))
            add(out, c, static_cast<uint8_t>(DefenceKind::Four));
    });
    if (out.count == 0) {
        // Every reply loses: to the double point left after it, then the five.
        out.state = NodeState::Won;
        out.plies = 4;
    }
}

}  // namespace quintet::solver
