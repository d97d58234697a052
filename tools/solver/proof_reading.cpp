#include "proof_reading.h"

#include "renju_points.h"

namespace quintet::solver {
namespace {

// A proof larger than this is not written out; its position is left unknown.
constexpr size_t MaxProofMoves = 2000000;

const char* attack_name(uint8_t kind) {
    switch (static_cast<AttackKind>(kind)) {
        case AttackKind::Five: return "five";
        case AttackKind::Block: return "block";
        case AttackKind::Double: return "double";
        case AttackKind::Four: return "four";
        default: return "three";
    }
}

const char* defence_name(uint8_t kind) {
    switch (static_cast<DefenceKind>(kind)) {
        case DefenceKind::Block: return "block";
        case DefenceKind::Four: return "four";
        default: return "any";
    }
}

struct Extractor {
    ProofSearch& s;
    Zone* zone = nullptr;
    std::vector<NodeMoves> levels;
    size_t moves = 0;
};

void note(Extractor& e, int cell, bool defender) {
    ++e.moves;
    if (e.zone == nullptr) return;
    e.zone->cells.add(cell);
    if (defender) e.zone->defender_stones.add(cell);
}

bool extract_defence(Extractor& e, int remaining, int ply, Attack& attack);

bool extract_attack(Extractor& e, int remaining, int ply, Attack& out) {
    if (e.moves > MaxProofMoves) return false;
    ThreatBoard& b = *e.s.board;
    if (e.levels.size() <= static_cast<size_t>(ply)) e.levels.resize(ply + 1);
    NodeMoves& m = e.levels[ply];
    attack_moves(b, e.s.threes, m);
    if (m.state == NodeState::NotWon) return false;
    int chosen = -1;
    if (m.state == NodeState::Won) {
        chosen = 0;
    } else {
        for (int attempt = 0; attempt < 2 && chosen < 0; ++attempt) {
            int best_len = 1 << 20;
            for (int i = 0; i < m.count; ++i) {
                int len = 0;
                if (table_result(e.s, child_key(e.s, m.cell[i]), remaining - 1, len) == SearchResult::Proven &&
                    len < best_len) {
                    best_len = len;
                    chosen = i;
                }
            }
            // The table lost this part of the proof: prove the node again.
            int plies = 0;
            if (chosen < 0 && (attempt > 0 || search_node(e.s, true, remaining, plies) != SearchResult::Proven))
                return false;
        }
    }
    const int cell = m.cell[chosen];
    out = Attack{cell_x(cell), cell_y(cell), attack_name(m.kind[chosen]), {}};
    note(e, cell, false);
    if (m.kind[chosen] == static_cast<uint8_t>(AttackKind::Five)) return true;
    play(b, cell_x(cell), cell_y(cell));
    const bool ok = extract_defence(e, remaining - 1, ply + 1, out);
    take_back(b);
    return ok;
}

bool extract_defence(Extractor& e, int remaining, int ply, Attack& attack) {
    ThreatBoard& b = *e.s.board;
    if (e.levels.size() <= static_cast<size_t>(ply)) e.levels.resize(ply + 1);
    NodeMoves& m = e.levels[ply];
    defence_moves(b, m);
    const int defender = side_to_move(b);
    const ColourThreats& a = threats_of(b, -defender);
    if (e.zone != nullptr) {
        a.fives.for_each([&](int c) { e.zone->cells.add(c); });
        a.doubles.for_each([&](int q) {
            e.zone->cells.add(q);
            int gained[32];
            const int n = gained_cells(b, -defender, q, gained);
            for (int i = 0; i < n; ++i) e.zone->cells.add(gained[i]);
        });
        if (a.five_count == 0 && !a.doubles.empty()) e.zone->threes = true;
    }
    if (m.state == NodeState::NotWon) return false;
    if (m.state == NodeState::Won && m.plies == 2) {
        // Two five-points or more: whichever is blocked, the attacker makes five on another.
        // Under renju a five-point Black may not take needs no answer; where Black may take
        // none, one reply it may play is shown, and the five after it.
        std::vector<int> fives;
        a.fives.for_each([&](int c) { fives.push_back(c); });
        for (size_t i = 0; fives.size() >= 2 && i < fives.size(); ++i) {
            if (defender == 1 && black_forbidden(b, fives[i])) continue;
            const int other = fives[(i + 1) % fives.size()];
            Defence d{cell_x(fives[i]), cell_y(fives[i]), "block", Attack{cell_x(other), cell_y(other), "five", {}}};
            note(e, fives[i], true);
            note(e, other, false);
            attack.defences.push_back(std::move(d));
        }
        if (!attack.defences.empty()) return true;
        const int reply = fives.empty() ? -1 : playable_cell_near(b, fives[0]);
        if (reply < 0) return false;
        note(e, reply, true);
        note(e, fives[0], false);
        attack.defences.push_back(
            Defence{cell_x(reply), cell_y(reply), "any", Attack{cell_x(fives[0]), cell_y(fives[0]), "five", {}}});
        return true;
    }
    if (m.state == NodeState::Won) {
        // No reply holds: one is shown, a stone on one of the attacker's double points (under
        // renju one that Black may play, or the nearest point it may to one, or to White's four
        // whose five-point Black may not take).
        int q = a.doubles.first();
        if (defender == 1 && b.rule == Rule::Renju) {
            int allowed = -1;
            a.doubles.for_each([&](int c) {
                if (allowed < 0 && !black_forbidden(b, c)) allowed = c;
            });
            const int near = q >= 0 ? q : winning_four_point(b);
            q = allowed >= 0 ? allowed : near >= 0 ? playable_cell_near(b, near) : -1;
        }
        if (q < 0) return false;
        Defence d{cell_x(q), cell_y(q), "any", {}};
        note(e, q, true);
        play(b, cell_x(q), cell_y(q));
        const bool ok = extract_attack(e, remaining - 1, ply + 1, d.answer);
        take_back(b);
        if (ok) attack.defences.push_back(std::move(d));
        return ok;
    }
    const int count = m.count;
    for (int i = 0; i < count; ++i) {
        const int cell = e.levels[ply].cell[i];
        Defence d{cell_x(cell), cell_y(cell), defence_name(e.levels[ply].kind[i]), {}};
        note(e, cell, true);
        play(b, cell_x(cell), cell_y(cell));
        const bool ok = extract_attack(e, remaining - 1, ply + 1, d.answer);
        take_back(b);
        if (!ok) return false;
        attack.defences.push_back(std::move(d));
    }
    return true;
}

// The proof of the side to move's win on the board, as proven in the table within `remaining`.
bool extract(ProofSearch& s, int remaining, Attack& out, Zone* zone) {
    Extractor e{s, zone, {}, 0};
    return extract_attack(e, remaining, 0, out);
}

}  // namespace

// Searches the side to move's win on the board and writes its proof.
SearchResult prove_and_extract(ProofSearch& s, int max_plies, Attack& out, Zone* zone) {
    int plies = 0;
    const SearchResult r = search_node(s, true, max_plies, plies);
    if (r != SearchResult::Proven) return r;
    Attack tree;
    if (!extract(s, max_plies, tree, zone)) {
        // Proven, but not written out: the budget cut the proof of a part the table had lost,
        // or the proof is too large. Either way nothing is known, as when the budget cuts.
        s.stats.cut = true;
        return SearchResult::Unknown;
    }
    out = std::move(tree);
    return SearchResult::Proven;
}

// A proof of the side to move's win within `max_plies`, looked for within a few growing
// limits first: a search without one follows long chains of fours (each leaves one reply, so
// its proof number stays low) far past a shorter win, and a limit cuts them off. The table
// keeps what each round proved for the next.
SearchResult find_proof(ProofSearch& s, int max_plies, Attack& out, Zone* zone) {
    static const int Limits[] = {13, 25, 41};
    for (const int limit : Limits) {
        if (limit >= max_plies) break;
        const SearchResult r = prove_and_extract(s, limit, out, zone);
        if (r != SearchResult::Disproven) return r;
        int len = 0;
        if (table_result(s, node_key(s), max_plies, len) == SearchResult::Disproven) return r;
    }
    return prove_and_extract(s, max_plies, out, zone);
}

// With budget left, the shortest proof: limits from one ply up (odd: the attacker makes the
// five), until one is proven. The limits below the first proof's are cheap again, the
// table holding their disproofs. True when the proof is then the shortest among threat
// sequences.
bool shorten(ProofSearch& s, Attack& proof, Zone* zone) {
    const int found = proof_plies(proof);
    for (int limit = 1; limit < found; limit += 2) {
        Attack shorter;
        Zone z;
        const SearchResult r = prove_and_extract(s, limit, shorter, zone != nullptr ? &z : nullptr);
        if (r == SearchResult::Disproven) continue;
        if (r == SearchResult::Unknown) return false;
        proof = std::move(shorter);
        if (zone != nullptr) *zone = z;
        return true;
    }
    return true;
}

}  // namespace quintet::solver
