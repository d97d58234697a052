/*
 * Searches a position recursively from the mover's view: each node asks the transposition table
 * first, then the outcome test, and at depth 0 the static evaluation backed by a threat search.
 * Interior nodes walk an ordered list held on the node-list stack, making and undoing each move on
 * the one shared position. What a node learns goes back into the tables for later visits. The
 * clock reading also paces the memory guard.
 */
#include "search/alpha_beta.h"

#include "position/zobrist.h"
#include "protocol/memory_probe.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/evaluation.h"
#include "search/move_order.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "threats/threat_search.h"

namespace quintet {

SearchCounters search_counters;

namespace {

// The working set is a system call: read it at most once per clock millisecond.
int64_t sampled_at_ms = -1;
uint64_t sampled_bytes = 0;

uint64_t sampled_working_set(int64_t now_ms) {
    if (now_ms != sampled_at_ms) {
        sampled_at_ms = now_ms;
        sampled_bytes = working_set_bytes();
    }
    return sampled_bytes;
}

// Inside the search the working set is read only at node entries whose clock
// reading (ms) is a multiple of this.
inline constexpr int64_t MemorySampleEveryMs = 50;

bool is_proven_score(int32_t score) { return score == WinScore || score == LossScore; }

TTEntry proven(int32_t score) { return TTEntry{Proven, ProvenDepth, score}; }

}  // namespace

void reset_alpha_beta_state() {
    search_counters = SearchCounters{};
    sampled_at_ms = -1;
    sampled_bytes = 0;
}

int32_t alpha_beta(Position& pos, int32_t alpha, int32_t beta, int32_t depth) {
    ++search_counters.alpha_beta_calls;
    const uint64_t hash = pos.hash;

    if (const TTEntry* entry = tt_find(hash)) {
        // A proven score holds for any depth and window, so it is used before either is compared.
        if (entry->kind == Proven) return entry->score;
        // Depths must be equal: an entry from depth 6 does not answer a search of depth 4.
        if (entry->depth == depth) {
            const int32_t score = entry->score;
            if (entry->kind == LowerBound && score >= beta) return score;
            if (entry->kind == UpperBound && score <= alpha) return score;
            if (entry->kind == Exact && alpha < score && score < beta) return score;
        }
    }

    const int64_t now_ms = clock_ms();
    if (now_ms % MemorySampleEveryMs == 0 && sampled_working_set(now_ms) >= settings.working_set_limit) {
        // The callers' lists survive this, being copies on the node-list stack.
        empty_move_cache_for_memory();
    }

    // The sign is not needed: short of a five, outcome_test names only the side that moved last.
    if (outcome_test(pos) != 0) {
        tt_store(hash, proven(LossScore));
        return LossScore;
    }

    if (depth <= 0) {
        const int32_t v = static_eval(pos);
        if (v <= -beta || v >= -alpha) return v;
        if (threat_search(pos, true)) {
            tt_store(hash, proven(WinScore));
            return WinScore;
        }
        return v;
    }

    const NodeList list = push_node_moves(pos);
    // Kept because the loop raises alpha: from window (10, 50), a best of 30 is exact and one of 5
    // an upper bound.
    const int32_t alpha0 = alpha;
    int32_t best = LossScore;
    Move best_move;
    for (size_t i = 0; i < list.size; ++i) {
        const Move move = list[i].move;
        // The child's table slots arrive while the move is being made.
        prefetch_position(pos.move_count + 1,
                          pos.hash ^ zobrist_key(pos.side_to_move, move.x, move.y, settings.board_size));
        make_move(pos, move.x, move.y);
        // With alpha 10 and beta 50 the child first gets (-11, -10). A reply of 10 to 49 is
        // searched again with (-50, -10); 60 already cuts off.
        int32_t s = -alpha_beta(pos, -alpha - 1, -alpha, depth - 1);
        if (alpha <= s && s < beta) s = -alpha_beta(pos, -beta, -alpha, depth - 1);
        undo_move(pos);
        if (s > best) {
            best = s;
            best_move = move;
            if (s > alpha) {
                alpha = s;
                if (s >= beta) break;
            }
        }
        // Asked only after undo_move, so the position is whole again on this way out.
        if (out_of_time()) {
            SearchAborted = true;
            pop_node_list(list);
            // The moves not reached may hold: losing every finished move proves no loss.
            return best == LossScore ? UnprovenLossScore : best;
        }
    }
    pop_node_list(list);

    // Tested before SearchAborted, so a result proved in an interrupted turn is still stored.
    if (is_proven_score(best)) {
        tt_store(hash, proven(best));
    } else if (SearchAborted) {
        // Partial values of an interrupted turn are not kept.
    } else if (best >= beta) {
        tt_store(hash, TTEntry{LowerBound, static_cast<int8_t>(depth), best});
        best_move_store(hash, best_move);
    } else if (best >= alpha0) {
        tt_store(hash, TTEntry{Exact, static_cast<int8_t>(depth), best});
    } else {
        tt_store(hash, TTEntry{UpperBound, static_cast<int8_t>(depth), best});
        best_move_erase(hash);
    }
    return best;
}

}  // namespace quintet
