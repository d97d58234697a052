#include "solver.h"

#include <algorithm>
#include <cstdio>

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

std::string point_words(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// What a proof of the opponent's win reads of the board, for the moves of the side to move
// that the proof answers without a search of their own (see lost_candidates).
struct Zone {
    CellSet cells;            // the proof's moves; at each defence the attacker's five-points,
                              // its double points and the five-points each of those makes
    CellSet defender_stones;  // the defender's moves in the proof
    bool threes = false;      // some defence answers a three, so the defender's fours are among its replies
};

struct Extractor {
    ProofSearch& s;
    Zone* zone = nullptr;
    std::vector<NodeMoves> levels;
    size_t moves = 0;
    bool failed = false;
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
        if (chosen < 0) return false;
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
        std::vector<int> fives;
        a.fives.for_each([&](int c) { fives.push_back(c); });
        for (size_t i = 0; i < fives.size(); ++i) {
            const int other = fives[(i + 1) % fives.size()];
            Defence d{cell_x(fives[i]), cell_y(fives[i]), "block", Attack{cell_x(other), cell_y(other), "five", {}}};
            note(e, fives[i], true);
            note(e, other, false);
            attack.defences.push_back(std::move(d));
        }
        return true;
    }
    if (m.state == NodeState::Won) {
        // No reply holds: one is shown, a stone on one of the attacker's double points.
        const int q = a.doubles.first();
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
    Extractor e{s, zone, {}, 0, false};
    return extract_attack(e, remaining, 0, out);
}

// Searches the side to move's win on the board and writes its proof.
SearchResult prove_and_extract(ProofSearch& s, int max_plies, Attack& out, Zone* zone) {
    int plies = 0;
    const SearchResult r = search_node(s, true, max_plies, plies);
    if (r != SearchResult::Proven) return r;
    Attack tree;
    if (!extract(s, max_plies, tree, zone)) return SearchResult::Unknown;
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

// The moves of the side to move that a proof of the opponent's win (if the side to move
// passed) does not already answer. A stone of the side to move on any other empty cell
// changes nothing the proof relies on, so the proof wins after it as it stands:
//   - the proof's own moves, and the attacker's five-points and double points with the
//     five-points they make, are cells the stone is not on;
//   - the defender's stone only takes cells: it takes none of the attacker's five-points or
//     double points away, so every defence of the proof has the same threat to answer and
//     the same points that stop it;
//   - it could give the defender a five-point or a new four (a new reply) only in a line of
//     five cells with the defender's stones. With one of the proof's defender stones in it,
//     the cell lies within four of that stone on a line, and is tried. With the stones that
//     stand now only, the move makes a four at once (tried), or makes a five-cell line with
//     three stones and two empty cells, whose two cells are new fours: those matter only
//     where the defender's fours are replies, that is when the proof answers threes (then
//     these moves are tried too).
// Five-points of the side to move itself are not here: with one it wins at once.
std::vector<int> lost_candidates(const ThreatBoard& b, const Zone& zone) {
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
    const ColourThreats& own = threats_of(b, side_to_move(b));
    std::vector<int> fours, rest;
    own.fours.for_each([&](int c) { fours.push_back(c); });
    if (zone.threes) own.threes.for_each([&](int c) { wanted.add(c); });
    wanted.for_each([&](int c) {
        if (stone_at(b, cell_x(c), cell_y(c)) == 0 && !own.fours.has(c)) rest.push_back(c);
    });
    fours.insert(fours.end(), rest.begin(), rest.end());
    return fours;
}

bool still_defends(ThreatBoard& b, const Attack& a, std::vector<NodeMoves>& levels, size_t ply);

// Whether a proof still holds on the board as it is now: every attacker's move still wins as
// the proof says, and every reply that could hold is one the proof answers.
bool still_wins(ThreatBoard& b, const Attack& a, std::vector<NodeMoves>& levels, size_t ply) {
    if (stone_at(b, a.x, a.y) != 0) return false;
    const int attacker = side_to_move(b);
    if (threats_of(b, attacker).fives.has(cell_of(a.x, a.y))) return true;
    if (threats_of(b, -attacker).five_count > 0 && !threats_of(b, -attacker).fives.has(cell_of(a.x, a.y))) return false;
    play(b, a.x, a.y);
    const bool ok = still_defends(b, a, levels, ply + 1);
    take_back(b);
    return ok;
}

bool still_defends(ThreatBoard& b, const Attack& a, std::vector<NodeMoves>& levels, size_t ply) {
    if (levels.size() <= ply) levels.resize(ply + 1);
    NodeMoves& m = levels[ply];
    defence_moves(b, m);
    if (m.state == NodeState::Won) return true;
    if (m.state == NodeState::NotWon) return false;
    for (int i = 0; i < levels[ply].count; ++i) {
        const int cell = levels[ply].cell[i];
        const auto d = std::find_if(a.defences.begin(), a.defences.end(),
                                    [&](const Defence& r) { return r.x == cell_x(cell) && r.y == cell_y(cell); });
        if (d == a.defences.end()) return false;
        play(b, d->x, d->y);
        const bool ok = still_wins(b, d->answer, levels, ply + 1);
        take_back(b);
        if (!ok) return false;
    }
    return true;
}

// Every listed move of the side to move refuted: by the win after a pass when that still holds
// with the move on the board (checked move by move, which costs far less than a search), else
// by a win of its own, written out. Moves already in `done` are skipped. False (with the
// move) when one is not refuted.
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

const char* colour_word(int colour) { return colour == 1 ? "Black" : "White"; }

bool has_five_on_board(const SolvePosition& p) {
    std::vector<int> grid(static_cast<size_t>(p.size * p.size), 0);
    for (const Stone& s : p.stones) grid[static_cast<size_t>(s.x * p.size + s.y)] = s.colour;
    static const int steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    for (const Stone& s : p.stones)
        for (const auto& st : steps) {
            int run = 1;
            for (int sign = -1; sign <= 1; sign += 2)
                for (int k = 1;; ++k) {
                    const int x = s.x + sign * k * st[0], y = s.y + sign * k * st[1];
                    if (x < 0 || x >= p.size || y < 0 || y >= p.size ||
                        grid[static_cast<size_t>(x * p.size + y)] != s.colour)
                        break;
                    ++run;
                }
            if (run >= 5) return true;
        }
    return false;
}

}  // namespace

const char* verdict_name(Verdict v) { return v == Verdict::Win ? "win" : v == Verdict::Loss ? "loss" : "unknown"; }

const char* search_end_name(SearchEnd e) {
    return e == SearchEnd::Found ? "found" : e == SearchEnd::None ? "none" : "cut";
}

SolvePosition position_after(int size, const std::vector<std::pair<int, int>>& moves) {
    SolvePosition p;
    p.size = size;
    for (size_t i = 0; i < moves.size(); ++i)
        p.stones.push_back(Stone{moves[i].first, moves[i].second, i % 2 == 0 ? 1 : -1});
    p.to_move = moves.size() % 2 == 0 ? 1 : -1;
    return p;
}

bool valid_position(const SolvePosition& p, std::string& error) {
    if (p.size < 6 || p.size > 30) {
        error = "board size " + std::to_string(p.size) + " is not 6 to 30";
        return false;
    }
    if (p.to_move != 1 && p.to_move != -1) {
        error = "the side to move is neither Black nor White";
        return false;
    }
    std::vector<bool> taken(static_cast<size_t>(p.size * p.size), false);
    for (size_t i = 0; i < p.stones.size(); ++i) {
        const Stone& s = p.stones[i];
        if (s.x < 0 || s.x >= p.size || s.y < 0 || s.y >= p.size || taken[static_cast<size_t>(s.x * p.size + s.y)]) {
            error =
                "stone " + std::to_string(i + 1) + " (" + point_words(s.x, s.y) + ") is off the board or on a stone";
            return false;
        }
        if (s.colour != 1 && s.colour != -1) {
            error = "stone " + std::to_string(i + 1) + " is neither Black nor White";
            return false;
        }
        taken[static_cast<size_t>(s.x * p.size + s.y)] = true;
    }
    if (has_five_on_board(p)) {
        error = "the game is over: there is a five on the board";
        return false;
    }
    return true;
}

bool solve(Solver& sv, const SolvePosition& p, Rule rule, const SolveBudget& budget, SolveResult& result,
           std::string& error) {
    if (!rule_supported(rule, error) || !valid_position(p, error)) return false;
    const auto started = SolverClock::now();
    result = SolveResult{};
    result.to_move = p.to_move;
    if (sv.table_mb != budget.table_mb) {
        make_table(sv.table, static_cast<size_t>(budget.table_mb));
        sv.table_mb = budget.table_mb;
    } else {
        clear_table(sv.table);
    }
    ThreatBoard& b = sv.board;
    reset_board(b, p.size);
    for (const Stone& s : p.stones) place(b, s.x, s.y, s.colour);
    b.pos->side_to_move = p.to_move;
    ProofSearch& s = sv.search;
    s.stats = SearchStats{};
    const SearchLimits limits{budget.nodes, started + std::chrono::milliseconds(budget.ms)};
    const int plies = budget.max_plies;
    const auto finish = [&] {
        result.nodes = s.stats.nodes;
        result.ms = std::chrono::duration_cast<std::chrono::milliseconds>(SolverClock::now() - started).count();
        return true;
    };
    const std::string mover = colour_word(p.to_move), opponent = colour_word(-p.to_move);
    const auto budget_words = [&] {
        return "the budget (" + std::to_string(budget.nodes) + " nodes, " + std::to_string(budget.ms) + " ms) ran out";
    };

    // Does the side to move win?
    start_search(s, b, sv.table, limits, plies);
    const SearchResult win = find_proof(s, plies, result.win, nullptr);
    if (win == SearchResult::Proven) {
        result.verdict = Verdict::Win;
        result.win_search = SearchEnd::Found;
        result.loss_search = SearchEnd::None;
        result.shortest = budget.shortest && shorten(s, result.win, nullptr);
        result.plies = proof_plies(result.win);
        return finish();
    }
    if (s.stats.cut) {
        result.why = "no win for " + mover + " was found before " + budget_words();
        return finish();
    }
    result.win_search = SearchEnd::None;
    if (budget.win_only) {
        result.why = "no win for " + mover + " was found (every threat sequence was searched)";
        return finish();
    }
    if (static_cast<int>(p.stones.size()) >= p.size * p.size) {
        result.why = "the board is full";
        result.loss_search = SearchEnd::None;
        return finish();
    }

    // Is it lost? The opponent's win if the side to move could pass, then every move that
    // could matter answered.
    pass(b);
    start_search(s, b, sv.table, limits, plies);
    Zone zone;
    const SearchResult passed = find_proof(s, plies, result.if_passed, &zone);
    pass(b);
    if (passed != SearchResult::Proven) {
        // Without a win even after a pass, the opponent has none after any move either: a
        // stone of the side to move never helps it.
        result.loss_search = passed == SearchResult::Disproven ? SearchEnd::None : SearchEnd::Cut;
        result.exhausted = win == SearchResult::Disproven && passed == SearchResult::Disproven;
        result.why = result.exhausted
                         ? "neither side forces a win by fours and threes (every such sequence was searched); a quiet "
                           "move might still win"
                         : "no win for " + mover + " was found (every threat sequence was searched), and none for " +
                               opponent + " before " + budget_words();
        result.if_passed = Attack{};
        return finish();
    }
    int failed = -1;
    if (!refute(s, plies, result.if_passed, lost_candidates(b, zone), result.refutations, failed)) {
        result.why = opponent + " would win if " + mover + " could pass, but after " + mover + " " +
                     point_words(cell_x(failed), cell_y(failed)) + " no win for " + opponent + " was found" +
                     (s.stats.cut ? " before " + budget_words() : " (every threat sequence was searched)");
        result.if_passed = Attack{};
        result.refutations.clear();
        result.loss_search = s.stats.cut ? SearchEnd::Cut : SearchEnd::None;
        result.has_reply = true;
        result.reply_x = cell_x(failed);
        result.reply_y = cell_y(failed);
        return finish();
    }
    result.verdict = Verdict::Loss;
    result.loss_search = SearchEnd::Found;
    if (budget.shortest) {
        // A shorter proof for the pass reads other cells: it replaces the first only when
        // every move it does not answer is refuted too.
        bool all_shortest = true;
        Attack shorter = result.if_passed;
        Zone shorter_zone = zone;
        pass(b);
        const bool pass_shortest = shorten(s, shorter, &shorter_zone);
        pass(b);
        if (proof_plies(shorter) < proof_plies(result.if_passed)) {
            // The moves the first proof answered may not all be answered by the shorter one:
            // every move is looked at again.
            std::vector<Refutation> more;
            if (refute(s, plies, shorter, lost_candidates(b, shorter_zone), more, failed)) {
                result.if_passed = std::move(shorter);
                result.refutations = std::move(more);
                all_shortest = pass_shortest;
            } else {
                all_shortest = false;
            }
        } else {
            all_shortest = pass_shortest;
        }
        for (Refutation& r : result.refutations) {
            play(b, r.x, r.y);
            all_shortest = shorten(s, r.answer, nullptr) && all_shortest;
            take_back(b);
        }
        result.shortest = all_shortest;
    }
    std::sort(result.refutations.begin(), result.refutations.end(),
              [](const Refutation& l, const Refutation& r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
    int longest = proof_plies(result.if_passed);
    for (const Refutation& r : result.refutations) longest = std::max(longest, proof_plies(r.answer));
    result.plies = 1 + longest;
    return finish();
}

}  // namespace quintet::solver
