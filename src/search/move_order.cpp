#include "search/move_order.h"

#include <algorithm>

#include "position/candidates.h"
#include "protocol/settings.h"
#include "search/search_tables.h"

namespace quintet {

void sort_by_score(MoveList& list) {
    auto greater = [](const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; };
    if (list.size() > 32) {
        std::sort(list.begin(), list.end(), greater);
        return;
    }
    for (size_t i = 1; i < list.size(); ++i) {
        const ScoredMove item = list[i];
        size_t j = i;
        while (j > 0 && greater(item, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

MoveList node_moves(Position& pos) {
    const uint64_t hash = pos.hash;
    const int stones = pos.move_count;
    if (const MoveListView cached = move_cache_find(stones, hash)) {
        MoveList list(cached.begin(), cached.end());
        if (const Move* promoted = best_move_find(hash)) {
            for (ScoredMove& entry : list) {
                if (entry.move == *promoted) {
                    entry.score = PromotedMoveScore;
                    break;
                }
            }
            sort_by_score(list);
        }
        return list;
    }

    MoveList list;
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] == 0 && pos.proximity[x][y] >= 2) {
                list.push_back(ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, 0});
            }
        }
    }
    filter_candidates(pos, list);
    for (ScoredMove& entry : list) entry.score = score_point(pos, entry.move.x, entry.move.y, pos.side_to_move);
    sort_by_score(list);
    move_cache_store(stones, hash, list);
    return list;
}

}  // namespace quintet
