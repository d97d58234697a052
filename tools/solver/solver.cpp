#include "solver.h"

#include "lost_moves.h"
#include "proof_reading.h"

#include <algorithm>
#include <cstdio>

namespace quintet::solver {
namespace {

std::string point_words(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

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
