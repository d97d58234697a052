/*
 * Walks and grows the tree by node id alone: upward walks follow `parent` to node 0, and a move
 * played at the head is either found among its children or appended, then added to the line.
 */
#include "move_tree.h"

#include <algorithm>

namespace quintet::board {

size_t tree_head(const MoveTree& tree) { return tree.line.empty() ? 0 : tree.line.back(); }

const PlayedMove& line_move(const MoveTree& tree, size_t i) { return tree.nodes[tree.line[i]].move; }

std::vector<size_t> path_to(const MoveTree& tree, size_t node) {
    std::vector<size_t> path;
    for (size_t n = node; n != 0; n = tree.nodes[n].parent) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

bool is_at_or_below(const MoveTree& tree, size_t node, size_t ancestor) {
    for (size_t n = node;; n = tree.nodes[n].parent) {
        if (n == ancestor) return true;
        // Ids fall on every step up, so once n is below `ancestor` it cannot be met: from node 7
        // with parent 3, a search for 5 stops at 3.
        if (n == 0 || n < ancestor) return false;  // parents have smaller ids
    }
}

size_t child_at(const MoveTree& tree, size_t parent, match::Point p) {
    // Starting after `parent` skips no child, and keeps node 0, whose own parent field is 0, from
    // being found as its own child.
    for (size_t n = parent + 1; n < tree.nodes.size(); ++n) {
        const MoveNode& node = tree.nodes[n];
        if (node.parent == parent && node.move.point.x == p.x && node.move.point.y == p.y) return n;
    }
    return 0;
}

void play_at_head(MoveTree& tree, const PlayedMove& move) {
    const size_t head = tree_head(tree);
    size_t node = child_at(tree, head, move.point);
    if (node == 0) {
        tree.nodes.push_back(MoveNode{move, head});
        node = tree.nodes.size() - 1;
    } else {
        tree.nodes[node].move = move;
    }
    tree.line.push_back(node);
}

match::MatchBoard board_at(const MoveTree& tree, size_t node, int size) {
    match::MatchBoard board = match::empty_board(size);
    for (const size_t n : path_to(tree, node)) match::place_stone(board, tree.nodes[n].move.point);
    return board;
}

}  // namespace quintet::board
