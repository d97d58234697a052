#include "search/search_tables.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "protocol/memory_probe.h"
#include "protocol/settings.h"
#include "search/hash_map.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quintet {

bool SearchAborted = false;

namespace {

HashMap<TTEntry> transpositions;
HashMap<Move> best_moves;

// One slot of the move-list cache: the lists back to back in fixed-size
// chunks (a list never spans two), and where each position's list starts.
// Chunks never move, so the cache grows without copying or doubling.
inline constexpr size_t ChunkEntries = size_t{1} << 14;
static_assert(ChunkEntries >= BoardCells);

struct ListRef {
    uint32_t chunk;
    uint16_t offset;
    uint16_t length;
};
struct MoveListSlot {
    HashMap<ListRef> index;
    std::vector<std::unique_ptr<ScoredMove[]>> chunks;
    size_t used_in_last = 0;
};
std::array<MoveListSlot, MoveListSlots> move_lists;

bool valid_slot(int move_count) { return move_count >= 0 && move_count < MoveListSlots; }

// The tables' own growth is checked before it happens, so that they never take
// the working set to the limit in the middle of an iteration. The check keeps a
// ceiling: its last reading of the working set plus every byte the tables have
// asked for since. A growth that stays under the limit by that ceiling needs no
// system call; one that would not is judged by a fresh reading. Memory the rest
// of the process takes is left to the guards that read the working set itself.
struct GrowthCheck {
    bool has_reading = false;
    uint64_t reading = 0;
    uint64_t grown_since = 0;
};
GrowthCheck growth_check;

bool room_for(uint64_t bytes) {
    const uint64_t limit = settings.working_set_limit;
    GrowthCheck& g = growth_check;
    if (g.has_reading && g.reading + g.grown_since + bytes < limit) {
        g.grown_since += bytes;
        return true;
    }
    g.reading = working_set_bytes();
    g.has_reading = true;
    g.grown_since = bytes;
    return g.reading + bytes < limit;
}

// Before a table takes `bytes` more: if that would reach the limit, the move
// lists are emptied (as the search's own guard does), and if that is not enough,
// the other two tables as well (as the turn driver's guard does). The growth
// then goes ahead; after everything was emptied it is small.
void make_room(uint64_t bytes) {
    if (room_for(bytes)) return;
    empty_move_cache_for_memory();
    if (room_for(bytes)) return;
    empty_all_tables_for_memory();
    room_for(bytes);
}

template <typename Map>
void before_store(const Map& map) {
    if (map.grows_on_store()) make_room(map.bytes_after_growth());
}

// Freed table arrays may stay with the allocator; give them back so that the
// working set shows the room the emptying made.
void release_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

const TTEntry* tt_find(uint64_t hash) { return transpositions.find(hash); }

void prefetch_position(int move_count, uint64_t hash) {
    transpositions.prefetch(hash);
    best_moves.prefetch(hash);
    if (valid_slot(move_count)) move_lists[move_count].index.prefetch(hash);
}
void tt_store(uint64_t hash, TTEntry entry) {
    before_store(transpositions);
    transpositions.store(hash, entry);
}
void tt_clear() { transpositions.clear(); }
size_t tt_size() { return transpositions.size(); }

const Move* best_move_find(uint64_t hash) { return best_moves.find(hash); }
void best_move_store(uint64_t hash, Move move) {
    before_store(best_moves);
    best_moves.store(hash, move);
}
void best_move_erase(uint64_t hash) { best_moves.erase(hash); }
void best_move_clear() { best_moves.clear(); }
size_t best_move_size() { return best_moves.size(); }

MoveListView move_cache_find(int move_count, uint64_t hash) {
    if (!valid_slot(move_count)) return {};
    const MoveListSlot& slot = move_lists[move_count];
    const ListRef* ref = slot.index.find(hash);
    if (ref == nullptr) return {};
    return MoveListView{slot.chunks[ref->chunk].get() + ref->offset, ref->length, true};
}

void move_cache_store(int move_count, uint64_t hash, const ScoredMove* list, size_t length) {
    if (!valid_slot(move_count)) return;
    MoveListSlot& slot = move_lists[move_count];
    const auto needs_chunk = [&] { return slot.chunks.empty() || slot.used_in_last + length > ChunkEntries; };
    uint64_t growth = needs_chunk() ? ChunkEntries * sizeof(ScoredMove) : 0;
    if (slot.index.grows_on_store()) growth += slot.index.bytes_after_growth();
    if (growth != 0) make_room(growth);  // may empty this very slot
    if (needs_chunk()) {
        slot.chunks.push_back(std::make_unique_for_overwrite<ScoredMove[]>(ChunkEntries));
        slot.used_in_last = 0;
    }
    // An overwritten list stays in its chunk unused until the slot is cleared.
    const ListRef ref{static_cast<uint32_t>(slot.chunks.size() - 1), static_cast<uint16_t>(slot.used_in_last),
                      static_cast<uint16_t>(length)};
    std::copy(list, list + length, slot.chunks.back().get() + slot.used_in_last);
    slot.used_in_last += length;
    slot.index.store(hash, ref);
}

void move_cache_store(int move_count, uint64_t hash, const MoveList& list) {
    move_cache_store(move_count, hash, list.data(), list.size());
}

void move_cache_clear_slot(int move_count) {
    if (!valid_slot(move_count)) return;
    MoveListSlot& slot = move_lists[move_count];
    slot.index.clear();
    std::vector<std::unique_ptr<ScoredMove[]>>().swap(slot.chunks);
    slot.used_in_last = 0;
}

void move_cache_clear_all() {
    for (int i = 0; i < MoveListSlots; ++i) move_cache_clear_slot(i);
}

size_t move_cache_size(int move_count) { return valid_slot(move_count) ? move_lists[move_count].index.size() : 0; }

void clear_turn_start_slots(int move_count) {
    for (int i = 0; i <= move_count + 3 && i < MoveListSlots; ++i) move_cache_clear_slot(i);
}

void clear_all_search_tables() {
    move_cache_clear_all();
    tt_clear();
    best_move_clear();
}

void empty_move_cache_for_memory() {
    move_cache_clear_all();
    release_freed_memory();
}

void empty_all_tables_for_memory() {
    clear_all_search_tables();
    release_freed_memory();
}

void reset_search_tables() {
    clear_all_search_tables();
    SearchAborted = false;
    growth_check = GrowthCheck{};
}

}  // namespace quintet
