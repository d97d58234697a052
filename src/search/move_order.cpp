/*
 * Gives an interior search node its moves, highest score first. A list found in the move cache is
 * copied onto the node-list stack; otherwise it is collected, filtered, scored, sorted and cached
 * for later visits. A copy can be reordered to favour the move that last cut off, while the cached
 * list keeps its own scores.
 */
#include "search/move_order.h"

#include <algorithm>
#include <cstring>

#include "position/candidates.h"
#include "position/forbidden_moves.h"
#include "protocol/settings.h"
#include "search/list_sort.h"
#include "search/search_tables.h"

namespace quintet {

NodeListStack node_lists;

void reset_node_lists() { node_lists = NodeListStack{}; }

void sort_by_score(ScoredMove* list, size_t count) {
    auto greater = [](const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; };
    if (count > 32) {
        introsort(list, list + count, greater);
        return;
    }
    for (size_t i = 1; i < count; ++i) {
        const ScoredMove item = list[i];
        size_t j = i;
        // Strictly greater stops at equals: scores 5, 7, 5 become 7, 5, 5 with the first 5 still
        // ahead.
        while (j > 0 && greater(item, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

NodeList push_node_moves(Position& pos) {
    const uint64_t hash = pos.hash;
    const int stones = pos.move_count;
    if (const MoveListView cached = move_cache_find(stones, hash)) {
        NodeList list = push_node_list(cached.size());
        list.size = cached.size();
        if (list.size != 0) std::memcpy(list.data(), cached.data, list.size * sizeof(ScoredMove));
        if (const Move* promoted = best_move_find(hash)) {
            ScoredMove* entries = list.data();
            for (size_t i = 0; i < list.size; ++i) {
                if (entries[i].move == *promoted) {
                    entries[i].score = PromotedMoveScore;
                    break;
                }
            }
            sort_by_score(entries, list.size);
        }
        return list;
    }

    const int n = settings.board_size;
    // The final count is not known yet, so room for the whole board is taken, 225 entries at size
    // 15, and shrunk below before a child pushes.
    NodeList list = push_node_list(static_cast<size_t>(n * n));
    ScoredMove* entries = list.data();
    // Black's list under renju never holds a point Black may not play, even as the list the
    // filter falls back on.
    const size_t near = drop_forbidden_points(pos, entries, collect_near_points(pos, entries));
    list.size = filter_and_score_candidates(pos, entries, near);
    sort_by_score(entries, list.size);
    move_cache_store(stones, hash, entries, list.size);
    shrink_node_list(list);
    return list;
}

MoveList node_moves(Position& pos) {
    const NodeList list = push_node_moves(pos);
    // Copied before the pop, since the next push reuses that room.
    MoveList copy(list.data(), list.data() + list.size);
    pop_node_list(list);
    return copy;
}

}  // namespace quintet
