#pragma once
// The moves of a node of the threat-sequence search, from the exact threats of the board.
//
// The attacker's moves: its five; else the block of the defender's only five-point; else a
// move that makes two five-points at once; else its fours and, when threes are searched, its
// threes (every move after which one more stone would make two five-points).
//
// The defender's moves are every reply that could hold, so that a node whose replies all lose
// is lost whatever the defender plays:
//   - facing a five-point: the block (any other reply lets the five in, and a counter-four
//     does not stop it);
//   - facing two five-points: nothing holds;
//   - facing a three (points where one more attacker stone makes two five-points): the points
//     that leave the attacker no such point, and the defender's own fours.
// Any other reply to a three leaves a point where the attacker makes two five-points while
// the defender has no five-point of its own (the reply made none, and the attacker's stone
// takes none away): the defender can block one of the two, and the attacker makes five with
// the other. The proof checker tests exactly that on every reply a proof leaves out.
//
// Under standard, and for Black under renju, five-points make exactly five (the board's
// tables say so), so a "four" whose only completion makes six is none. Under renju:
//   - Black never plays a forbidden point, attacking or defending (renju_points.h asks the
//     rules module); a five is never forbidden. A White four whose five-point Black may not
//     take wins as two five-points do, and so does a White move to a point that makes one.
//   - A White stone can make an allowed Black point forbidden (it can make a three of Black's
//     real by making its four-point allowed), so against Black's threes only the double points
//     that no White stone can make forbidden stop the count of White's replies short; where
//     Black has only others, and where White's threat is a point that makes such a four, every
//     reply is listed, since which of them holds turns on the rule's recursion, not on cells of
//     a line.
#include <cstdint>

#include "threat_board.h"

namespace quintet::solver {

enum class AttackKind : uint8_t { Five, Block, Double, Four, Three };
enum class DefenceKind : uint8_t { Block, Four, Any };

// What a node is without a search: open (search its moves), won for the attacker in
// `plies` plies whatever happens, or not won (the attacker has no forcing move here).
enum class NodeState : uint8_t { Open, Won, NotWon };

// Room for every cell: a defender's list is never cut short, or a lost node could look won.
inline constexpr int MaxNodeMoves = BoardCells;

struct NodeMoves {
    NodeState state = NodeState::Open;
    int plies = 0;  // with Won: the plies to the five from this node
    int count = 0;
    int cell[MaxNodeMoves];
    uint8_t kind[MaxNodeMoves];  // an AttackKind or a DefenceKind
};

// The attacker is the side to move. With Won, cell[0] is the five or the move that makes two
// five-points (or, for White under renju, one that Black may not take). The board is written
// to and restored when the rules module is asked about a point with a stone more.
void attack_moves(ThreatBoard& b, bool threes, NodeMoves& out);
// The defender is the side to move.
void defence_moves(ThreatBoard& b, NodeMoves& out);

}  // namespace quintet::solver
