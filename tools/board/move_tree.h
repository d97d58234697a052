#pragma once
// A board game's moves with their variations, as a tree. Node 0 is the empty board and every
// other node a move played on its parent's position; ids are given in the order the moves
// were first played, so a parent's id is below its children's, and no node is ever removed.
// The line is the path from the empty board to the head, the position the game goes on
// from; the moves off it are the variations (a move played while stepped back starts one,
// and keeps the old line).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::board {

struct PlayedMove {
    match::Point point;
    std::string by;  // "person", "engine", "record" (read from an SGF record) or "opening"
    int engine_index = -1;
    int64_t ms = 0;  // the reply time, or the person's time on the move
};

struct MoveNode {
    PlayedMove move;
    size_t parent = 0;
};

// How many moves a game's tree may hold before it takes no new line (a person's move off the
// tree, Move now from another position, a record with more). Engines play on past it along
// their line, which holds at most a board's worth of moves, so that a game never stops for it.
constexpr size_t MaxTreeMoves = 3000;

struct MoveTree {
    std::vector<MoveNode> nodes{MoveNode{}};  // nodes[0]: the empty board
    std::vector<size_t> line;                 // the line's nodes, its first move first
};

size_t tree_head(const MoveTree& tree);
const PlayedMove& line_move(const MoveTree& tree, size_t i);
// The nodes from the first move to `node` (none for the empty board).
std::vector<size_t> path_to(const MoveTree& tree, size_t node);
// Whether `node` is `ancestor` or a move after it.
bool is_at_or_below(const MoveTree& tree, size_t node, size_t ancestor);
// The move at `p` played on `parent`'s position, or 0 when there is none.
size_t child_at(const MoveTree& tree, size_t parent, match::Point p);
// Plays `move` at the head: the node already there for that point (it takes the move's
// player and time; what followed it stays, as a variation), or a new one.
void play_at_head(MoveTree& tree, const PlayedMove& move);
// The board of a node's position.
match::MatchBoard board_at(const MoveTree& tree, size_t node, int size);

}  // namespace quintet::board
