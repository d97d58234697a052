#include "protocol/turn_driver.h"

#include <optional>
#include <ostream>

#include "position/candidates.h"
#include "position/forbidden_moves.h"
#include "protocol/memory_probe.h"
#include "protocol/search_detail.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/alpha_beta.h"
#include "search/move_order.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "search/weights.h"

namespace quintet {

int32_t last_root_depth = 0;

void reset_turn_driver_state() { last_root_depth = 0; }

namespace {

int side_from_count(int move_count) { return move_count % 2 == 0 ? 1 : -1; }

// The time policy of a turn.
// With this little of the match clock left, the threat search's threes stage is cut short...
inline constexpr int64_t ShortMatchTimeMs = 5000;
// ...to this many plies (the ply limit stays: the fours stage gets the rest).
inline constexpr int32_t ShortTimeThreesStagePlies = 4;
// When the match clock holds less than a turn's budget, the turn keeps this much of it back.
inline constexpr int64_t MatchClockReserveMs = 1795;
// Up to this many stones on the board, the turn searches to OpeningMaxDepth...
inline constexpr int OpeningStones = 5;
inline constexpr int32_t OpeningMaxDepth = 9;
// ...and up to this many, to MiddleGameMaxDepth; beyond, to the baseline's max_depth.
inline constexpr int MiddleGameStones = 15;
inline constexpr int32_t MiddleGameMaxDepth = 8;
// The first iteration of the deepening.
inline constexpr int32_t FirstRootDepth = 2;

// A point is a root candidate when the stones' influence on it is at least this.
inline constexpr int32_t RootInfluenceThreshold = 2;

// The turn's share of the clock, from the time left and the stones on the board.
void adjust_search_params(int stones) {
    if (settings.time_left_ms <= ShortMatchTimeMs) {
        settings.live.threes_stage_plies = ShortTimeThreesStagePlies;
    } else if (settings.time_left_ms <= settings.live.turn_budget_ms) {
        settings.live.turn_budget_ms = static_cast<int32_t>(settings.time_left_ms - MatchClockReserveMs);
    } else {
        restore_search_params();
        if (stones <= OpeningStones) {
            settings.live.max_depth = OpeningMaxDepth;
        } else if (stones <= MiddleGameStones) {
            settings.live.max_depth = MiddleGameMaxDepth;
        }
    }
}

bool budget_spent() { return elapsed_ms() >= static_cast<int64_t>(settings.live.turn_budget_ms); }

uint64_t searched_nodes() { return search_counters.alpha_beta_calls + search_counters.threat_search_calls; }

// The MESSAGE lines of one turn. The move played can differ from the last line's best (the
// root list is sorted again, and cut, before a move is returned): the turn then ends with one
// more line that names the move played.
struct TurnDetail {
    std::ostream* out = nullptr;
    uint64_t nodes_at_start = 0;
    std::optional<Move> last_best;  // of the last line written

    void report(int32_t depth, int32_t score, Move best) {
        if (out == nullptr) return;
        *out << detail_line(IterationDetail{depth, score, best, searched_nodes() - nodes_at_start, elapsed_ms()})
             << '\n'
             << std::flush;
        last_best = best;
    }

    // The move returned by the iteration at `depth`, with the score the root list holds for it.
    Move played(Move move, int32_t depth, const MoveList& roots) {
        if (last_best && !(*last_best == move)) {
            for (const ScoredMove& entry : roots)
                if (entry.move == move) report(depth, entry.score, move);
        }
        return move;
    }
};

// The first empty point Black may play (any empty point for White, or under another rule);
// none on a full board or when every empty point is forbidden.
std::optional<Move> any_allowed_point(const Position& pos) {
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] != 0) continue;
            if (black_lists_need_check(pos) && black_forbidden(pos, x, y)) continue;
            return Move{static_cast<int8_t>(x), static_cast<int8_t>(y)};
        }
    }
    return std::nullopt;
}

}  // namespace

void build_influence_map(const Position& pos, InfluenceMap& map) {
    const int n = settings.board_size;
    const int side = side_from_count(pos.move_count);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int colour = pos.cells[i][j];
            if (colour == 0) continue;
            const int w0 = colour == side ? 3 : 2;
            for (int di = -1; di <= 1; ++di) {
                for (int dj = -1; dj <= 1; ++dj) {
                    if (di == 0 && dj == 0) continue;
                    for (int k = 1; k <= 3; ++k) {
                        const int w = w0 - (k - 1);
                        const int px = i + k * di;
                        const int py = j + k * dj;
                        if (w <= 0 || px < 0 || px >= n || py < 0 || py >= n) break;
                        if (pos.cells[px][py] != 0) break;
                        map[px][py] += w;
                    }
                }
            }
        }
    }
}

MoveList root_candidates(Position& pos) {
    InfluenceMap influence = {};
    build_influence_map(pos, influence);
    const int n = settings.board_size;
    const int side = side_from_count(pos.move_count);
    MoveList list;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (influence[x][y] < RootInfluenceThreshold) continue;
            const Move m{static_cast<int8_t>(x), static_cast<int8_t>(y)};
            list.push_back(ScoredMove{m, score_point(pos, m.x, m.y, side)});
        }
    }
    drop_forbidden_points(pos, list);
    filter_candidates(pos, list);
    return list;
}

std::optional<Move> choose_move(Position& pos, std::ostream* detail) {
    start_turn_clock();
    SearchAborted = false;
    last_root_depth = 0;
    TurnDetail lines{detail, searched_nodes(), std::nullopt};
    const int stones = pos.move_count;
    if (stones == 0) {
        const auto centre = static_cast<int8_t>(settings.board_size / 2);
        return Move{centre, centre};
    }
    clear_turn_start_slots(stones);
    MoveList roots = root_candidates(pos);
    if (roots.empty()) return any_allowed_point(pos);  // a full board, or only forbidden points near the stones
    adjust_search_params(stones);

    for (int32_t root_depth = FirstRootDepth;; ++root_depth) {
        last_root_depth = root_depth;
        if (working_set_bytes() >= settings.working_set_limit) empty_all_tables_for_memory();
        sort_by_score(roots);
        if (settings.time_left_ms <= TimeLeftMarginMs) return lines.played(roots.front().move, root_depth, roots);
        while (roots.size() > 1 && roots.back().score == LossScore) roots.pop_back();
        if (root_depth == settings.live.max_depth &&
            roots.size() > static_cast<size_t>(settings.live.final_depth_width)) {
            roots.resize(static_cast<size_t>(settings.live.final_depth_width));
        }
        Move best = roots.front().move;
        if (roots.size() <= 1) return lines.played(best, root_depth, roots);

        int32_t alpha = LossScore;
        bool every_root_searched = true;
        for (ScoredMove& entry : roots) {
            if (budget_spent()) {
                every_root_searched = false;
                break;
            }
            make_move(pos, entry.move.x, entry.move.y);
            int32_t s;
            if (alpha == LossScore) {
                s = -alpha_beta(pos, LossScore, WinScore, root_depth);
            } else {
                s = -alpha_beta(pos, -alpha - 1, -alpha, root_depth);
                if (s >= alpha && s != WinScore) s = -alpha_beta(pos, LossScore, -alpha, root_depth);
            }
            undo_move(pos);
            // A win that only a cut search claims is no proof: the move keeps the score of
            // its last complete search, as the moves this iteration does not reach do.
            if (s == UnprovenWinScore) continue;
            entry.score = s;
            if (s > alpha) {
                alpha = s;
                best = entry.move;
                if (s == WinScore) {
                    lines.report(root_depth, s, best);
                    return best;
                }
            }
        }
        if (every_root_searched && !SearchAborted) lines.report(root_depth, alpha, best);
        if (budget_spent()) return lines.played(best, root_depth, roots);
        if (root_depth + 1 > settings.live.max_depth) return lines.played(best, root_depth, roots);
    }
}

}  // namespace quintet
