#include "position_proofs.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "position/candidates.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "protocol/turn_driver.h"
#include "search/evaluation.h"
#include "search/move_order.h"
#include "search/search_state.h"
#include "search/weights.h"
#include "threats/threat_moves.h"
#include "threats/threat_search.h"

namespace quintet::review {
namespace {

// No match clock: only the budget of a search stops it.
constexpr int64_t NoMatchClockMs = int64_t{1} << 40;
// A forcing line is cut here whatever the proofs say; the searches prove far shorter ones.
constexpr size_t MaxLinePlies = 60;

Position& the_position() {
    static const std::unique_ptr<Position> pos = std::make_unique<Position>();
    return *pos;
}

match::Point to_point(Move m) { return match::Point{m.x, m.y}; }

// Empty tables, default settings with this board and budget, the clock started; then the
// first `count` stones placed.
Position& fresh_position(int size, const std::vector<match::Point>& stones, size_t count, int budget_ms) {
    reset_search_state();
    reset_settings_to_defaults();
    settings.board_size = size;
    settings.time_left_ms = NoMatchClockMs;
    settings.live.turn_budget_ms = budget_ms;
    settings.baseline.turn_budget_ms = budget_ms;
    Position& pos = the_position();
    clear(pos);
    for (size_t i = 0; i < count; ++i)
        make_move(pos, static_cast<int8_t>(stones[i].x), static_cast<int8_t>(stones[i].y));
    start_turn_clock();
    return pos;
}

// A threat search whose "no" is only believed when the budget did not cut it.
Proof prove(Position& pos, bool attacker_to_move) {
    if (threat_search(pos, attacker_to_move)) return Proof::Yes;
    return out_of_time() ? Proof::Undecided : Proof::No;
}

bool has_five(const Position& pos) { return pos.threats[0][Five] > 0 || pos.threats[1][Five] > 0; }

// The moves the threat search tries at a node, in its order: the near points its filter
// keeps, by its ordering score (an attacker's node as at the start of a search).
MoveList threat_moves(Position& pos, bool attacker_to_move) {
    MoveList list(static_cast<size_t>(settings.board_size * settings.board_size));
    list.resize(collect_near_points(pos, list.data()));
    if (attacker_to_move) {
        attack_moves_threes(pos, list);
    } else {
        defence_moves(pos, list);
    }
    for (ScoredMove& e : list) e.score = threat_order_score(pos, e.move.x, e.move.y, pos.side_to_move);
    sort_by_score(list);
    return list;
}

// The line of a proven position, as far as the proof goes: at the attacker's turn the first
// move (in the search's order) after which the threat search still proves the win against
// every defence it considers; at the defender's turn the first of the replies the proof
// covers, all of which are kept. Ends where the win is plain (a five, an open four, ...).
ForcingLine forcing_line(Position& pos, bool attacker_to_move) {
    ForcingLine line;
    while (line.size() < MaxLinePlies && outcome_test(pos) == 0) {
        const MoveList moves = threat_moves(pos, attacker_to_move);
        bool found = false;
        for (const ScoredMove& e : moves) {
            const int colour = pos.side_to_move;
            make_move(pos, e.move.x, e.move.y);
            // After the attacker's move the defender must lose; after the defender's, the attacker win.
            if (attacker_to_move ? outcome_test(pos) != 0 || threat_search(pos, false) : threat_search(pos, true)) {
                LineStep step{to_point(e.move), colour, {}};
                if (!attacker_to_move)
                    for (const ScoredMove& r : moves) step.covers.push_back(to_point(r.move));
                line.push_back(step);
                found = true;
                break;
            }
            undo_move(pos);
            if (!attacker_to_move) break;  // the proof covers every reply; the first one failing is the clock
        }
        if (!found) break;
        attacker_to_move = !attacker_to_move;
    }
    for (size_t i = 0; i < line.size(); ++i) undo_move(pos);
    return line;
}

// The engine's move, and the score of the last MESSAGE line of its search (the line that
// names the move played).
EngineView engine_view(Position& pos) {
    EngineView view;
    std::ostringstream detail;
    if (const std::optional<Move> m = choose_move(pos, &detail)) view.move = to_point(*m);
    std::istringstream lines(detail.str());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string message, depth_word, score_word, score;
        int depth = 0;
        if (!(words >> message >> depth_word >> depth >> score_word >> score) || message != "MESSAGE") continue;
        view.searched = true;
        view.depth = depth;
        view.score = score == "win" ? WinScore : score == "loss" ? LossScore : std::stoi(score);
    }
    return view;
}

// Every empty point of the board, the near ones first in the engine's candidate order for
// the side to move, then the rest in board order.
std::vector<match::Point> every_empty_point(Position& pos) {
    const int n = settings.board_size;
    MoveList near(static_cast<size_t>(n * n));
    near.resize(collect_near_points(pos, near.data()));
    for (ScoredMove& e : near) e.score = score_point(pos, e.move.x, e.move.y, pos.side_to_move);
    std::stable_sort(near.begin(), near.end(),
                     [](const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; });
    std::vector<match::Point> points;
    std::vector<bool> listed(static_cast<size_t>(n * n), false);
    for (const ScoredMove& e : near) {
        points.push_back(to_point(e.move));
        listed[static_cast<size_t>(e.move.x * n + e.move.y)] = true;
    }
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            if (pos.cells[x][y] == 0 && !listed[static_cast<size_t>(x * n + y)]) points.push_back(match::Point{x, y});
    return points;
}

}  // namespace

PositionFacts position_facts(int size, const std::vector<match::Point>& stones, size_t count, const Budgets& budgets) {
    PositionFacts facts;
    Position& pos = fresh_position(size, stones, count, budgets.proof_ms);
    if (!has_five(pos)) {
        facts.win = prove(pos, true);
        if (facts.win == Proof::Yes) facts.win_line = forcing_line(pos, true);
        if (facts.win != Proof::Yes && pos.move_count > 0) {
            facts.lost = prove(pos, false);
            if (facts.lost == Proof::Yes) facts.lost_line = forcing_line(pos, false);
        }
    }
    Position& again = fresh_position(size, stones, count, budgets.turn_ms);
    if (!has_five(again)) facts.engine = engine_view(again);
    return facts;
}

void check_win_kept(int size, const std::vector<match::Point>& stones, size_t index, const Budgets& budgets,
                    MoveChecks& checks) {
    Position& pos = fresh_position(size, stones, index + 1, budgets.proof_ms);
    checks.win_kept = Proof::Yes;
    for (const match::Point r : every_empty_point(pos)) {
        make_move(pos, static_cast<int8_t>(r.x), static_cast<int8_t>(r.y));
        const Proof p = has_five(pos) ? Proof::No : prove(pos, true);
        undo_move(pos);
        if (p == Proof::Yes) continue;
        checks.win_kept = p;
        if (p == Proof::No) checks.refutation = r;
        return;
    }
}

void check_kept_out(int size, const std::vector<match::Point>& stones, size_t index,
                    const std::optional<match::Point>& engine_move, const Budgets& budgets, MoveChecks& checks) {
    Position& pos = fresh_position(size, stones, index, budgets.proof_ms);
    const match::Point played = stones[index];
    std::vector<match::Point> tries;
    if (engine_move) tries.push_back(*engine_move);
    for (const match::Point p : every_empty_point(pos))
        if (!engine_move || p.x != engine_move->x || p.y != engine_move->y) tries.push_back(p);
    checks.kept_out = Proof::No;
    for (const match::Point w : tries) {
        if (w.x == played.x && w.y == played.y) continue;
        make_move(pos, static_cast<int8_t>(w.x), static_cast<int8_t>(w.y));
        const Proof opponent = has_five(pos) ? Proof::No : prove(pos, true);
        undo_move(pos);
        if (opponent == Proof::No) {
            checks.kept_out = Proof::Yes;
            checks.alternative = w;
            return;
        }
        if (opponent == Proof::Undecided) {
            checks.kept_out = Proof::Undecided;
            return;
        }
    }
}

}  // namespace quintet::review
