/*
 * Decides a position by asking up to two questions in turn: does the side to move win, and if not,
 * does the opponent win whatever it plays? The second is first asked as if the side to move could
 * pass; if the opponent wins then, each move that might disturb that win needs an answer of its
 * own. All searches of one solve work on the Solver's single board, table and search state, so
 * moves and passes must be undone before the next step. The other functions check and build
 * positions and read rule names.
 */
#include "solver.h"

#include "lost_moves.h"
#include "proof_reading.h"
#include "renju_points.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace quintet::solver {
namespace {

std::string point_words(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

const char* colour_word(int colour) { return colour == 1 ? "Black" : "White"; }

// A winning line under the rule already on the board (the rules module says what wins: under
// standard a six is none).
bool won_on_board(const SolvePosition& p, Rule rule) {
    // Works on a plain grid of its own, because it runs before solve has set up the solver's
    // board. The index is x * size + y, so the position must already have passed valid_position.
    std::vector<int8_t> grid(static_cast<size_t>(p.size * p.size), 0);
    for (const Stone& s : p.stones) grid[static_cast<size_t>(s.x * p.size + s.y)] = static_cast<int8_t>(s.colour);
    const StoneGrid view{grid.data(), p.size, p.size};
    for (const Stone& s : p.stones)
        if (!winning_line_through(view, rule, s.x, s.y).empty()) return true;
    return false;
}

// The empty cell furthest from every stone (by rows and columns; the first in board order).
int far_cell(const ThreatBoard& b) {
    int best = -1, best_distance = -1;
    for (int x = 0; x < b.size; ++x)
        for (int y = 0; y < b.size; ++y) {
            if (stone_at(b, x, y) != 0) continue;
            // Larger than any real distance, so on an empty board the first cell is chosen.
            int distance = 2 * b.size;
            for (int sx = 0; sx < b.size; ++sx)
                for (int sy = 0; sy < b.size; ++sy)
                    if (stone_at(b, sx, sy) != 0)
                        distance = std::min(distance, std::max(std::abs(sx - x), std::abs(sy - y)));
            if (distance > best_distance) {
                best = cell_of(x, y);
                best_distance = distance;
            }
        }
    return best;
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
    // The parity of the count gives the turn: after 18 moves Black (1) is to move, after 9 White
    // (-1).
    p.to_move = moves.size() % 2 == 0 ? 1 : -1;
    return p;
}

// Whitespace is dropped and case ignored, so " RenJu " is read as "renju"; a word of nothing but
// spaces counts as empty.
bool rule_from_record(const std::string& word, Rule& rule) {
    std::string w;
    for (const char c : word)
        if (!std::isspace(static_cast<unsigned char>(c)))
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w.empty()) {
        rule = Rule::Freestyle;
        return true;
    }
    // At most three digits, so std::stoi cannot overflow; a longer number falls through to the
    // name lookup.
    if (w.size() <= 3 &&
        std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        rule = rule_from_bits(std::stoi(w));
        return true;
    }
    return rule_from_name(w, rule);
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
        // The order of the tests matters: taken is indexed only after both coordinates are known
        // to be on the board.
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
    return true;
}

// Returning true means the question was handled, not that it was settled: an unknown verdict also
// returns true, with the reason in result.why. When false is returned, result is left untouched
// and error says why.
bool solve(Solver& sv, const SolvePosition& p, Rule rule, const SolveBudget& budget, SolveResult& result,
           std::string& error) {
    if (!valid_position(p, error)) return false;
    if (won_on_board(p, rule)) {
        error = "the game is over: there is a five on the board";
        return false;
    }
    const auto started = SolverClock::now();
    result = SolveResult{};
    result.to_move = p.to_move;
    // A new Solver has table_mb 0, so its first solve makes the table. Later solves of the same
    // size only clear it, which keeps entries of an earlier position or rule out of this one.
    if (sv.table_mb != budget.table_mb) {
        make_table(sv.table, static_cast<size_t>(budget.table_mb));
        sv.table_mb = budget.table_mb;
    } else {
        clear_table(sv.table);
    }
    ThreatBoard& b = sv.board;
    reset_board(b, p.size, rule);
    for (const Stone& s : p.stones) place(b, s.x, s.y, s.colour);
    // The stones need not alternate, so the turn is taken from the position and not from their
    // number.
    b.pos->side_to_move = p.to_move;
    ProofSearch& s = sv.search;
    s.stats = SearchStats{};
    // The deadline is one fixed moment counted from the start, so every later search gets only the
    // time that the earlier ones left.
    const SearchLimits limits{budget.nodes, started + std::chrono::milliseconds(budget.ms)};
    const int plies = budget.max_plies;
    // Every exit past this point goes through here, so that nodes and time are filled in whatever
    // the verdict.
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
        // Without budget.shortest, shorten is not called and the flag stays false, even if the
        // proof found happens to be the shortest.
        result.shortest = budget.shortest && shorten(s, result.win, nullptr);
        result.plies = proof_plies(result.win);
        return finish();
    }
    // A search that was cut proves nothing, so the question of a loss is not asked and loss_search
    // keeps its initial Cut.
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
        result.if_passed = Attack{};
        // Under freestyle a stone of the side to move never helps the opponent, so without a
        // win even after a pass the opponent has none after any move either. Under standard a
        // stone can turn a four of its own into a six, and under renju make a point forbidden
        // or allowed: there one move is played, far from the stones, and searched after.
        SearchResult after = passed;
        if (passed == SearchResult::Disproven && rule != Rule::Freestyle) {
            const int reply = far_cell(b);
            after = SearchResult::Unknown;
            // Black may not be given a forbidden point as its reply. If no reply can be played,
            // after stays Unknown and nothing is claimed.
            if (reply >= 0 && !(p.to_move == 1 && black_forbidden(b, reply))) {
                play(b, cell_x(reply), cell_y(reply));
                start_search(s, b, sv.table, limits, plies);
                Attack unused;
                after = find_proof(s, plies, unused, nullptr);
                take_back(b);
            }
            if (after == SearchResult::Disproven) {
                result.has_reply = true;
                result.reply_x = cell_x(reply);
                result.reply_y = cell_y(reply);
            }
        }
        result.loss_search = after == SearchResult::Disproven ? SearchEnd::None : SearchEnd::Cut;
        // Both searches must be Disproven; a search that merely failed to prove a win is not
        // enough.
        result.exhausted = win == SearchResult::Disproven && after == SearchResult::Disproven;
        if (result.exhausted) {
            result.why =
                "neither side forces a win by fours and threes (every such sequence was searched); a quiet move might "
                "still win";
        } else if (after == SearchResult::Proven) {
            result.why = "no win for " + mover + " was found (every threat sequence was searched), and none for " +
                         opponent + " if " + mover + " could pass; whether " + mover + " is lost is not known";
        } else {
            result.why = "no win for " + mover + " was found (every threat sequence was searched), and none for " +
                         opponent + " before " + budget_words();
        }
        return finish();
    }
    int failed = -1;
    // When refute returns false, failed holds the cell of the move that was left without an
    // answer; that cell is read only in this branch.
    if (!refute(s, plies, result.if_passed, lost_candidates(b, zone), result.refutations, failed)) {
        result.why = opponent + " would win if " + mover + " could pass, but after " + mover + " " +
                     point_words(cell_x(failed), cell_y(failed)) + " no win for " + opponent + " was found" +
                     (s.stats.cut ? " before " + budget_words() : " (every threat sequence was searched)");
        // Without an answer to every move the win after a pass proves no loss, so the partial
        // proof is dropped and the unanswered move is reported as the reply.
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
        // Shortened as a copy, so the complete first proof is still there if the shorter one
        // cannot be completed.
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
            // shorten stands on the left of && so that it runs for every refutation, even after
            // one of them was not shown to be shortest.
            all_shortest = shorten(s, r.answer, nullptr) && all_shortest;
            take_back(b);
        }
        result.shortest = all_shortest;
    }
    // Puts the refutations in order of x, then y, whatever order they were found in.
    std::sort(result.refutations.begin(), result.refutations.end(),
              [](const Refutation& l, const Refutation& r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
    int longest = proof_plies(result.if_passed);
    for (const Refutation& r : result.refutations) longest = std::max(longest, proof_plies(r.answer));
    // The 1 is the losing side's own move. If the win after a pass takes 9 plies and the longest
    // refutation 11, the loss is 12 plies.
    result.plies = 1 + longest;
    return finish();
}

}  // namespace quintet::solver
