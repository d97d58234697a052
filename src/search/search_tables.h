#pragma once
#include <cstddef>
#include <cstdint>

#include "position/move.h"
#include "search/memory_limit.h"
#include "search/scored_move.h"

namespace quintet {

enum BoundKind : uint8_t { Proven = 0, UpperBound = 1, Exact = 2, LowerBound = 3 };

struct TTEntry {
    uint8_t kind = 0;
    int8_t depth = 0;
    int32_t score = 0;
};

// One slot per possible stone count of the largest board (30 x 30 and empty).
inline constexpr int MoveListSlots = BoardCells + 1;

// Set when the alpha-beta search stops on time; while set only proven results are stored.
extern bool SearchAborted;

// Transposition table: position hash -> entry. Store creates or overwrites.
const TTEntry* tt_find(uint64_t hash);
// Starts fetching what the table lookups of a position with `move_count` stones and
// this hash will read (the child a search is about to enter).
void prefetch_position(int move_count, uint64_t hash);
void tt_store(uint64_t hash, TTEntry entry);
void tt_clear();
size_t tt_size();

// The move that last caused a cut-off in a position.
const Move* best_move_find(uint64_t hash);
void best_move_store(uint64_t hash, Move move);
void best_move_erase(uint64_t hash);
void best_move_clear();
size_t best_move_size();

// A cached list, valid until the next store into or clear of the cache.
struct MoveListView {
    const ScoredMove* data = nullptr;
    size_t length = 0;
    bool found = false;
    explicit operator bool() const { return found; }
    size_t size() const { return length; }
    const ScoredMove* begin() const { return data; }
    const ScoredMove* end() const { return data + length; }
    const ScoredMove& operator[](size_t i) const { return data[i]; }
};

// Filtered, scored and sorted node lists, one map per stone count.
MoveListView move_cache_find(int move_count, uint64_t hash);
void move_cache_store(int move_count, uint64_t hash, const ScoredMove* list, size_t length);
void move_cache_store(int move_count, uint64_t hash, const MoveList& list);
void move_cache_clear_slot(int move_count);
void move_cache_clear_all();
size_t move_cache_size(int move_count);

// Turn start: slots 0 .. n + 3 are emptied, higher slots kept.
void clear_turn_start_slots(int move_count);
// Every table emptied (tools and tests start from here).
void clear_all_search_tables();

// The memory guards. The working set reached the limit inside the search (only
// the move lists go) or between iterations (everything goes); either way the
// freed memory is handed back to the system, so that the next reading shows it.
void empty_move_cache_for_memory();
void empty_all_tables_for_memory();
// The tables' part of reset_search_state: all three empty, SearchAborted clear,
// the growth check's knowledge of the working set forgotten.
void reset_search_tables();

}  // namespace quintet
