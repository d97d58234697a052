#pragma once
// Depth-first proof-number search over the threat sequences of node_moves.h, with a bounded
// table of its own: does the side to move (the attacker) force a win within a number of plies?
//
// Why this search: every defender node lists every reply that could hold (node_moves.h), so a
// proof here is a proof in the game, counter-fours included. Threat-space search with
// dependency and combination stages assumes the defender answers every threat at once and
// leaves counter-fours to a later check; proof numbers search the real AND/OR tree directly,
// go deep along narrow lines of fours (a four has one answer, so its proof number stays 1) and
// spend their effort where the fewest defences remain.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "node_moves.h"
#include "threat_board.h"

namespace quintet::solver {

inline constexpr uint32_t Infinite = 0x3FFFFFFF;
// A disproof that no depth limit made.
inline constexpr uint16_t AnyDepth = 0xFFFF;

struct TableEntry {
    uint64_t key = 0;
    uint32_t pn = 1, dn = 1;
    uint32_t work = 0;        // nodes spent below it; 0 marks a free slot
    uint32_t generation = 0;  // the search it belongs to: older entries count as free
    uint16_t len = 0;         // proven (pn 0): plies to the five
    uint16_t depth = 0;       // disproven (dn 0): holds with at most this many plies left (AnyDepth: always)
};

// Buckets of four entries; when a bucket is full the entry with the least work gives way,
// unsolved ones first. A lost entry costs a search again, never a wrong answer.
struct FreeMemory {
    void operator()(void* p) const { std::free(p); }
};

struct ProofTable {
    std::unique_ptr<TableEntry[], FreeMemory> slots;
    size_t buckets = 0;
    uint32_t generation = 1;
};

void make_table(ProofTable& table, size_t megabytes);
// Forgets every entry (at once: the entries of earlier generations count as free).
void clear_table(ProofTable& table);

using SolverClock = std::chrono::steady_clock;

// What stops a search: nodes, and a moment on the clock. What they cut off is unknown.
struct SearchLimits {
    uint64_t nodes = 0;  // nodes already spent count against it (see SearchStats)
    SolverClock::time_point deadline;
};

struct SearchStats {
    uint64_t nodes = 0;
    bool cut = false;  // a limit was reached
};

enum class SearchResult { Proven, Disproven, Unknown };

struct ProofSearch {
    ThreatBoard* board = nullptr;
    ProofTable* table = nullptr;
    SearchLimits limits;
    SearchStats stats;
    bool threes = true;
    uint64_t attacker_key = 0;
    std::vector<NodeMoves> levels;  // one per ply
    std::vector<std::vector<uint64_t>> child_keys;
};

// Ready to search with the side to move of `board` as the attacker.
void start_search(ProofSearch& s, ThreatBoard& board, ProofTable& table, const SearchLimits& limits, int max_plies);

// Searches the position on the board for a win of the attacker within `max_plies` (the
// attacker to move when `attack`, else the defender). With Proven, `plies` is the length of
// the proof found (not always the shortest); with Disproven, no win exists within the limit
// among the threat sequences; Unknown when the limits cut the search.
SearchResult search_node(ProofSearch& s, bool attack, int max_plies, int& plies);

// The table's word on the position on the board with `remaining` plies left (for reading a
// proof back): proven within them, with `len`; disproven; or not known.
SearchResult table_result(const ProofSearch& s, uint64_t key, int remaining, int& len);
uint64_t node_key(const ProofSearch& s);
uint64_t child_key(const ProofSearch& s, int cell);

}  // namespace quintet::solver
