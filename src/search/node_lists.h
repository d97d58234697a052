#pragma once
#include <cassert>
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
    size_t open = 0;  // lists pushed and not yet popped
};

extern NodeListStack node_lists;

// Its part of reset_search_state: empty, at its first size.
void reset_node_lists();

struct NodeList {
    size_t base;
    size_t size;
    size_t depth;  // its place among the open lists, 1 for the lowest
    ScoredMove* data() const { return node_lists.entries.data() + base; }
    ScoredMove& operator[](size_t i) const { return node_lists.entries[base + i]; }
};

// Room for `capacity` entries at the top of the stack; the list starts empty.
inline NodeList push_node_list(size_t capacity) {
    const size_t base = node_lists.top;
    if (base + capacity > node_lists.entries.size()) node_lists.entries.resize(2 * (base + capacity));
    node_lists.top = base + capacity;
    return NodeList{base, 0, ++node_lists.open};
}

// Gives back the room above the list's final size (call before a child pushes).
inline void shrink_node_list(const NodeList& list) {
    assert(list.depth == node_lists.open && "only the newest node list may shrink");
    node_lists.top = list.base + list.size;
}

// Lists are popped last in, first out.
inline void pop_node_list(const NodeList& list) {
    assert(list.depth == node_lists.open && "node lists popped out of order");
    --node_lists.open;
    node_lists.top = list.base;
}

}  // namespace quintet
