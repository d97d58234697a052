#include "node_moves.h"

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

void attack_moves(const ThreatBoard& b, bool threes, NodeMoves& out) {
    out = NodeMoves{};
    const int a = side_to_move(b);
    const ColourThreats& own = threats_of(b, a);
    const ColourThreats& other = threats_of(b, -a);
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
        add(out, other.fives.first(), static_cast<uint8_t>(AttackKind::Block));
        return;
    }
    if (!own.doubles.empty()) {
        // The defender has no five-point and cannot block two.
        out.state = NodeState::Won;
        out.plies = 3;
        add(out, own.doubles.first(), static_cast<uint8_t>(AttackKind::Double));
        return;
    }
    own.fours.for_each([&](int c) { add(out, c, static_cast<uint8_t>(AttackKind::Four)); });
    if (threes)
        own.threes.for_each([&](int c) {
            if (!own.fours.has(c) && makes_double_threat(b, a, c)) add(out, c, static_cast<uint8_t>(AttackKind::Three));
        });
    if (out.count == 0) out.state = NodeState::NotWon;
}

void defence_moves(const ThreatBoard& b, NodeMoves& out) {
    out = NodeMoves{};
    const int d = side_to_move(b);
    const ColourThreats& own = threats_of(b, d);
    const ColourThreats& attacker = threats_of(b, -d);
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
        add(out, attacker.fives.first(), static_cast<uint8_t>(DefenceKind::Block));
        return;
    }
    if (attacker.doubles.empty()) {
        out.state = NodeState::NotWon;  // no threat: the defender is free
        return;
    }
    // The points that stop every double point q: q itself, or, when q makes exactly two
    // five-points, either of them (a stone there leaves q one).
    int stops[32];
    int stop_count = -1;
    attacker.doubles.for_each([&](int q) {
        if (stop_count == 0) return;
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
    for (int i = 0; i < stop_count; ++i) add(out, stops[i], static_cast<uint8_t>(DefenceKind::Block));
    own.fours.for_each([&](int c) {
        if (!listed(out, c)) add(out, c, static_cast<uint8_t>(DefenceKind::Four));
    });
    if (out.count == 0) {
        // Every reply loses: to the double point left after it, then the five.
        out.state = NodeState::Won;
        out.plies = 4;
    }
}

}  // namespace quintet::solver
