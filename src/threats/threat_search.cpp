/*
 * Depth-first proof search over forcing moves, where the attacker needs one move that wins and the
 * defender must lose after every listed reply. Each call tries the table, the finished-game test
 * and the limits, then filters, orders and recurses with the roles swapped. Position and
 * threat_ply are shared down the recursion, so each make_move and increment is undone before the
 * child's result is used.
 */
#include "threats/threat_search.h"

#include "position/candidates.h"
#include "position/forbidden_moves.h"
#include "position/zobrist.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/evaluation.h"
#include "search/move_order.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "threats/threat_moves.h"

namespace quintet {

int32_t threat_ply = 1;

void reset_threat_search_state() { threat_ply = 1; }

bool threat_search(Position& pos, bool attacker_to_move) {
    ++search_counters.threat_search_calls;
    if (const TTEntry* entry = tt_find(pos.hash); entry != nullptr && entry->kind == Proven) {
        return entry->score == (attacker_to_move ? WinScore : LossScore);
    }
    if (outcome_test(pos) != 0) return !attacker_to_move;
    // Giving up counts as not proven. At a defender node one such child ends the loop with false,
    // so a cut search never stores a win.
    if (out_of_time()) return false;
    if (threat_ply >= settings.threat_depth_limit) return false;

    NodeList list = push_node_list(static_cast<size_t>(settings.board_size * settings.board_size));
    ScoredMove* entries = list.data();
    list.size = collect_near_points(pos, entries);
    if (!attacker_to_move) {
        list.size = defence_moves(pos, entries, list.size);
    } else if (threat_ply <= settings.live.threes_stage_plies) {
        list.size = attack_moves_threes(pos, entries, list.size);
    } else {
        list.size = attack_moves_fours(pos, entries, list.size);
    }
    // The filters judge each point alone, so dropping Black's forbidden points after them
    // keeps the same points as before them, at less cost.
    list.size = drop_forbidden_points(pos, entries, list.size);
    // An empty list must return here: at a defender node proven starts true, and the untouched
    // loop would record a win for the attacker.
    if (list.size == 0) {
        pop_node_list(list);
        return false;
    }
    for (size_t i = 0; i < list.size; ++i) {
        entries[i].score = threat_order_score(pos, entries[i].move.x, entries[i].move.y, pos.side_to_move);
    }
    sort_by_score(entries, list.size);
    shrink_node_list(list);

    bool proven = !attacker_to_move;
    for (size_t i = 0; i < list.size; ++i) {
        const Move move = list[i].move;
        prefetch_position(pos.move_count + 1,
                          pos.hash ^ zobrist_key(pos.side_to_move, move.x, move.y, settings.board_size));
        make_move(pos, move.x, move.y);
        ++threat_ply;
        const bool child = threat_search(pos, !attacker_to_move);
        --threat_ply;
        undo_move(pos);
        // One winning attack proves an attacker node; one holding defence refutes a defender node.
        if (child == attacker_to_move) {
            proven = attacker_to_move;
            break;
        }
    }
    pop_node_list(list);
    if (!proven) return false;
    // Scores are from the side to move, so a defender node the attacker wins is stored as
    // LossScore.
    tt_store(pos.hash, TTEntry{Proven, ProvenDepth, attacker_to_move ? WinScore : LossScore});
    return true;
}

}  // namespace quintet
