#include "threats/threat_search.h"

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

bool threat_search(Position& pos, bool attacker_to_move) {
    ++search_counters.threat_search_calls;
    if (const TTEntry* entry = tt_find(pos.hash); entry != nullptr && entry->kind == Proven) {
        return entry->score == (attacker_to_move ? WinScore : LossScore);
    }
    if (outcome_test(pos) != 0) return !attacker_to_move;
    if (out_of_time()) return false;
    if (threat_ply >= settings.threat_depth_limit) return false;

    MoveList list;
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] == 0 && pos.proximity[x][y] >= 2) {
                list.push_back(ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, 0});
            }
        }
    }
    if (!attacker_to_move) {
        defence_moves(pos, list);
    } else if (threat_ply <= settings.live.threes_stage_plies) {
        attack_moves_threes(pos, list);
    } else {
        attack_moves_fours(pos, list);
    }
    if (list.empty()) return false;

    for (ScoredMove& entry : list) {
        entry.score = threat_order_score(pos, entry.move.x, entry.move.y, pos.side_to_move);
    }
    sort_by_score(list);

    bool proven = !attacker_to_move;
    for (const ScoredMove& entry : list) {
        make_move(pos, entry.move.x, entry.move.y);
        ++threat_ply;
        const bool child = threat_search(pos, !attacker_to_move);
        --threat_ply;
        undo_move(pos);
        if (attacker_to_move && child) {
            proven = true;
            break;
        }
        if (!attacker_to_move && !child) return false;
    }
    if (!proven) return false;
    tt_store(pos.hash, TTEntry{Proven, ProvenDepth, attacker_to_move ? WinScore : LossScore});
    return true;
}

}  // namespace quintet
