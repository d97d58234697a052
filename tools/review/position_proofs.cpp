#include "position_proofs.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "position/candidates.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "protocol/turn_driver.h"
#include "search/search_state.h"
#include "search/weights.h"
#include "proof_json.h"
#include "solver.h"

namespace quintet::review {
namespace {

// No match clock: only the budget of a search stops it.
constexpr int64_t NoMatchClockMs = int64_t{1} << 40;
// An alternative is looked for with at most this many times the nodes of one solve in all
// (most moves tried lose at once, to a win found in a few nodes); the clock caps it the same.
constexpr int AlternativeBudgets = 4;

solver::Solver& the_solver() {
    static const std::unique_ptr<solver::Solver> s = std::make_unique<solver::Solver>();
    return *s;
}

Position& the_position() {
    static const std::unique_ptr<Position> pos = std::make_unique<Position>();
    return *pos;
}

match::Point to_point(Move m) { return match::Point{m.x, m.y}; }

// Empty tables, default settings with this board, rule and budget, the clock started; then
// the first `count` stones placed.
Position& fresh_position(int size, Rule rule, const std::vector<match::Point>& stones, size_t count, int budget_ms) {
    reset_search_state();
    reset_settings_to_defaults();
    settings.board_size = size;
    settings.rule = rule;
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

solver::SolveBudget solve_budget(const Budgets& budgets, bool win_only) {
    solver::SolveBudget b;
    b.nodes = budgets.proof_nodes;
    b.ms = budgets.proof_ms;
    b.win_only = win_only;
    b.table_mb = 32;
    return b;
}

solver::SolvePosition solve_position(int size, const std::vector<match::Point>& stones, size_t count) {
    std::vector<std::pair<int, int>> moves;
    for (size_t i = 0; i < count; ++i) moves.emplace_back(stones[i].x, stones[i].y);
    return solver::position_after(size, moves);
}

ForcingLine forcing_line(const std::vector<solver::LineMove>& line) {
    ForcingLine out;
    for (const solver::LineMove& m : line) {
        LineStep step{match::Point{m.x, m.y}, m.colour, {}};
        for (const auto& [x, y] : m.covers) step.covers.push_back(match::Point{x, y});
        out.push_back(step);
    }
    return out;
}

Proof proof_of(solver::SearchEnd e) {
    return e == solver::SearchEnd::Found ? Proof::Yes : e == solver::SearchEnd::None ? Proof::No : Proof::Undecided;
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

// Every empty point of the board the side to move may play (under renju Black none that is
// forbidden), the near ones first in the engine's candidate order for the side to move, then
// the rest in board order.
std::vector<match::Point> every_empty_point(Position& pos) {
    const int n = settings.board_size;
    MoveList near(static_cast<size_t>(n * n));
    near.resize(collect_near_points(pos, near.data()));
    for (ScoredMove& e : near) e.score = score_point(pos, e.move.x, e.move.y, pos.side_to_move);
    std::stable_sort(near.begin(), near.end(),
                     [](const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; });
    std::vector<match::Point> points;
    std::vector<bool> listed(static_cast<size_t>(n * n), false);
    const StoneGrid grid = engine_grid(&pos.cells[0][0], BoardStride, n);
    const auto allowed = [&](int x, int y) {
        return pos.side_to_move != 1 || forbidden_kind(grid, settings.rule, x, y) == Forbidden::None;
    };
    for (const ScoredMove& e : near) {
        listed[static_cast<size_t>(e.move.x * n + e.move.y)] = true;
        if (allowed(e.move.x, e.move.y)) points.push_back(to_point(e.move));
    }
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            if (pos.cells[x][y] == 0 && !listed[static_cast<size_t>(x * n + y)] && allowed(x, y))
                points.push_back(match::Point{x, y});
    return points;
}

}  // namespace

PositionFacts position_facts(int size, const std::vector<match::Point>& stones, size_t count, const Budgets& budgets,
                             Rule rule) {
    PositionFacts facts;
    const solver::SolvePosition p = solve_position(size, stones, count);
    solver::SolveResult r;
    std::string error;
    if (!solver::solve(the_solver(), p, rule, solve_budget(budgets, false), r, error)) {
        // A finished game: the five is on the board, and nothing is left to prove.
        facts.win = facts.lost = Proof::No;
        return facts;
    }
    facts.win = proof_of(r.win_search);
    facts.lost = proof_of(r.loss_search);
    facts.plies = r.plies;
    if (r.verdict == solver::Verdict::Win) facts.win_line = forcing_line(solver::result_line(r));
    if (r.verdict == solver::Verdict::Loss) facts.lost_line = forcing_line(solver::result_line(r));
    if (r.has_reply) facts.holds = match::Point{r.reply_x, r.reply_y};
    if (r.verdict == solver::Verdict::Unknown) facts.why = r.why;
    Position& pos = fresh_position(size, rule, stones, count, budgets.turn_ms);
    facts.engine = engine_view(pos);
    return facts;
}

void check_kept_out(int size, Rule rule, const std::vector<match::Point>& stones, size_t index,
                    const std::optional<match::Point>& engine_move, const std::optional<match::Point>& holds,
                    const Budgets& budgets, MoveChecks& checks) {
    const auto started = std::chrono::steady_clock::now();
    const match::Point played = stones[index];
    std::vector<match::Point> tries;
    const auto add = [&](const match::Point& m) {
        if (same_point(m, played)) return;
        for (const match::Point& t : tries)
            if (same_point(t, m)) return;
        tries.push_back(m);
    };
    Position& pos = fresh_position(size, rule, stones, index, budgets.turn_ms);
    const std::vector<match::Point> playable = every_empty_point(pos);
    const auto may_play = [&](const match::Point& m) {
        return std::any_of(playable.begin(), playable.end(), [&](const match::Point& e) { return same_point(e, m); });
    };
    if (engine_move && may_play(*engine_move)) add(*engine_move);
    if (holds && may_play(*holds)) add(*holds);
    for (const match::Point& m : playable) add(m);
    checks.kept_out = Proof::No;
    std::vector<match::Point> with = stones;
    with.resize(index + 1);
    uint64_t spent = 0;
    for (const match::Point& m : tries) {
        if (spent >= budgets.proof_nodes * AlternativeBudgets ||
            std::chrono::steady_clock::now() - started >
                std::chrono::milliseconds(budgets.proof_ms) * AlternativeBudgets) {
            checks.kept_out = Proof::Undecided;
            return;
        }
        with[index] = m;
        const solver::SolvePosition p = solve_position(size, with, index + 1);
        solver::SolveResult r;
        std::string error;
        // A five of the mover's own keeps everything out (the solver refuses a game already won).
        const bool five = !solver::solve(the_solver(), p, rule, solve_budget(budgets, true), r, error);
        spent += r.nodes;
        if (five || r.win_search == solver::SearchEnd::None) {
            checks.kept_out = Proof::Yes;
            checks.alternative = m;
            return;
        }
        // Cut by the budget: the first such move is named if nothing better is found.
        if (r.win_search == solver::SearchEnd::Cut && checks.kept_out == Proof::No) {
            checks.kept_out = Proof::Undecided;
            checks.alternative = m;
        }
    }
}

}  // namespace quintet::review
