#pragma once
#include <cstddef>
#include <vector>

#include "search/scored_move.h"

namespace quintet {

// The move lists of the nodes on the current search path, back to back on one
// stack: a node pushes its list on entry and pops it on every way out, so no
// node allocates. Lists are addressed by index because the stack may grow (and
// move) while a child pushes its own.
struct NodeListStack {
    std::vector<ScoredMove> entries = std::vector<ScoredMove>(1 << 15);
    size_t top = 0;
};

extern NodeListStack node_lists;

// Its part of reset_search_state: empty, at its first size.
void reset_node_lists();

struct NodeList {
    size_t base;
    size_t size;
    ScoredMove* data() const { return node_lists.entries.data() + base; }
    ScoredMove& operator[](size_t i) const { return node_lists.entries[base + i]; }
};

// Room for `capacity` entries at the top of the stack; the list starts empty.
inline NodeList push_node_list(size_t capacity) {
    const size_t base = node_lists.top;
    if (base + capacity > node_lists.entries.size()) node_lists.entries.resize(2 * (base + capacity));
    node_lists.top = base + capacity;
    return NodeList{base, 0};
}

// Gives back the room above the list's final size (call before a child pushes).
inline void shrink_node_list(const NodeList& list) { node_lists.top = list.base + list.size; }

inline void pop_node_list(const NodeList& list) { node_lists.top = list.base; }

}  // namespace quintet
