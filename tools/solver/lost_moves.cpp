#include "lost_moves.h"

#include "renju_points.h"

#include <algorithm>

namespace quintet::solver {
namespace {

bool still_defends(ThreatBoard& b, const Attack& a, std::vector<NodeMoves>& levels, size_t ply);

// Whether a proof still holds on the board as it is now: every attacker's move still wins as
// the proof says, and every reply that could hold is one the proof answers.
bool still_wins(ThreatBoard& b, const Attack& a, std::vector<NodeMoves>& levels, size_t ply) {
    if (stone_at(b, a.x, a.y) != 0) return false;
    const int attacker = side_to_move(b);
    if (threats_of(b, attacker).fives.has(cell_of(a.x, a.y))) return true;
    if (threats_of(b, -attacker).five_count > 0 && !threats_of(b, -attacker).fives.has(cell_of(a.x, a.y))) return false;
    if (attacker == 1 && black_forbidden(b, cell_of(a.x, a.y))) return false;
    play(b, a.x, a.y);
    const bool ok = still_defends(b, a, levels, ply + 1);
    take_back(b);
    return ok;
}

bool still_defends(ThreatBoard& b, const Attack& a, std::vector<NodeMoves>& levels, size_t ply) {
    // `levels` grows as the replays below go deeper, so this node's moves are read through
    // their index, never through a reference a deeper call could leave dangling.
    if (levels.size() <= ply) levels.resize(ply + 1);
    defence_moves(b, levels[ply]);
    if (levels[ply].state == NodeState::NotWon) return false;
    // Every reply the proof answers must still be one the defender may play, and still lose as
    // the proof says: the proof is shown and checked as it stands, every reply in it replayed.
    const bool black_defends = side_to_move(b) == 1;
    std::vector<bool> replayed(a.defences.size(), false);
    for (const Defence& r : a.defences)
        if (stone_at(b, r.x, r.y) != 0 || (black_defends && black_forbidden(b, cell_of(r.x, r.y)))) return false;
    const auto replay = [&](size_t i) {
        const Defence& d = a.defences[i];
        replayed[i] = true;
        play(b, d.x, d.y);
        const bool ok = still_wins(b, d.answer, levels, ply + 1);
        take_back(b);
        return ok;
    };
    // Every reply that could hold is one the proof answers.
    for (int i = 0; levels[ply].state == NodeState::Open && i < levels[ply].count; ++i) {
        const int cell = levels[ply].cell[i];
        const auto d = std::find_if(a.defences.begin(), a.defences.end(),
                                    [&](const Defence& r) { return r.x == cell_x(cell) && r.y == cell_y(cell); });
        if (d == a.defences.end() || !replay(static_cast<size_t>(d - a.defences.begin()))) return false;
    }
    for (size_t i = 0; i < a.defences.size(); ++i)
        if (!replayed[i] && !replay(i)) return false;
    return true;
}

}  // namespace

std::vector<int> lost_candidates(ThreatBoard& b, const Zone& zone) {
    const int mover = side_to_move(b);
    const ColourThreats& own = threats_of(b, mover);
    std::vector<int> fours, rest;
    if (b.rule == Rule::Renju) {
        // Every move: which forbidden-point checks a stone could turn is not told by cells
        // near the proof (see lost_moves.h). A forbidden move of Black's loses at once.
        for (int x = 0; x < b.size; ++x)
            for (int y = 0; y < b.size; ++y) {
                const int c = cell_of(x, y);
                if (stone_at(b, x, y) != 0 || (mover == 1 && black_forbidden(b, c))) continue;
                (own.fours.has(c) ? fours : rest).push_back(c);
            }
        fours.insert(fours.end(), rest.begin(), rest.end());
        return fours;
    }
    CellSet wanted = zone.cells;
    const int n = b.size;
    zone.defender_stones.for_each([&](int c) {
        static const int steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
        for (const auto& st : steps)
            for (int k = -4; k <= 4; ++k) {
                const int x = cell_x(c) + k * st[0], y = cell_y(c) + k * st[1];
                if (x >= 0 && x < n && y >= 0 && y < n) wanted.add(cell_of(x, y));
            }
    });
    own.fours.for_each([&](int c) { fours.push_back(c); });
    if (zone.threes) own.threes.for_each([&](int c) { wanted.add(c); });
    wanted.for_each([&](int c) {
        if (stone_at(b, cell_x(c), cell_y(c)) == 0 && !own.fours.has(c)) rest.push_back(c);
    });
    fours.insert(fours.end(), rest.begin(), rest.end());
    return fours;
}

bool refute(ProofSearch& s, int max_plies, const Attack& if_passed, const std::vector<int>& moves,
            std::vector<Refutation>& done, int& failed) {
    ThreatBoard& b = *s.board;
    std::vector<NodeMoves> levels;
    for (const int c : moves) {
        const bool listed = std::any_of(done.begin(), done.end(),
                                        [&](const Refutation& r) { return r.x == cell_x(c) && r.y == cell_y(c); });
        if (listed) continue;
        play(b, cell_x(c), cell_y(c));
        if (still_wins(b, if_passed, levels, 0)) {
            take_back(b);
            continue;
        }
        Refutation r{cell_x(c), cell_y(c), {}};
        const SearchResult res = find_proof(s, max_plies, r.answer, nullptr);
        take_back(b);
        if (res != SearchResult::Proven) {
            failed = c;
            return false;
        }
        done.push_back(std::move(r));
    }
    return true;
}

}  // namespace quintet::solver
