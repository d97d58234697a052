#include "search/search_tables.h"

#include <array>
#include <unordered_map>

namespace quintet {

bool SearchAborted = false;

namespace {

template <typename V>
using HashMap = std::unordered_map<uint64_t, V>;

HashMap<TTEntry> transpositions;
HashMap<Move> best_moves;
std::array<HashMap<MoveList>, MoveListSlots> move_lists;

template <typename V>
void empty_map(HashMap<V>& map) {
    HashMap<V>().swap(map);  // frees the buckets too
}

}  // namespace

const TTEntry* tt_find(uint64_t hash) {
    const auto it = transpositions.find(hash);
    return it == transpositions.end() ? nullptr : &it->second;
}
void tt_store(uint64_t hash, TTEntry entry) { transpositions[hash] = entry; }
void tt_clear() { empty_map(transpositions); }
size_t tt_size() { return transpositions.size(); }

const Move* best_move_find(uint64_t hash) {
    const auto it = best_moves.find(hash);
    return it == best_moves.end() ? nullptr : &it->second;
}
void best_move_store(uint64_t hash, Move move) { best_moves[hash] = move; }
void best_move_erase(uint64_t hash) { best_moves.erase(hash); }
void best_move_clear() { empty_map(best_moves); }
size_t best_move_size() { return best_moves.size(); }

const MoveList* move_cache_find(int move_count, uint64_t hash) {
    if (move_count < 0 || move_count >= MoveListSlots) return nullptr;
    const auto& slot = move_lists[move_count];
    const auto it = slot.find(hash);
    return it == slot.end() ? nullptr : &it->second;
}
void move_cache_store(int move_count, uint64_t hash, const MoveList& list) {
    if (move_count < 0 || move_count >= MoveListSlots) return;
    move_lists[move_count][hash] = list;
}
void move_cache_clear_slot(int move_count) {
    if (move_count < 0 || move_count >= MoveListSlots) return;
    empty_map(move_lists[move_count]);
}
void move_cache_clear_all() {
    for (auto& slot : move_lists) empty_map(slot);
}
size_t move_cache_size(int move_count) {
    if (move_count < 0 || move_count >= MoveListSlots) return 0;
    return move_lists[move_count].size();
}

void clear_turn_start_slots(int move_count) {
    for (int i = 0; i <= move_count + 3 && i < MoveListSlots; ++i) move_cache_clear_slot(i);
}

void clear_all_search_tables() {
    move_cache_clear_all();
    tt_clear();
    best_move_clear();
}

}  // namespace quintet
