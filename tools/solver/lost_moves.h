#pragma once
// The moves of a side to move whose opponent wins if it could pass: which could matter, and
// the answer to each.
#include <vector>

#include "proof_reading.h"
#include "solver.h"

namespace quintet::solver {

// The moves of the side to move that a proof of the opponent's win (if the side to move
// passed) does not already answer. Under freestyle and standard, a stone of the side to move
// on any other empty cell changes nothing the proof relies on, so the proof wins after it as
// it stands:
//   - the proof's own moves, and the attacker's five-points and double points with the
//     five-points they make, are cells the stone is not on;
//   - the defender's stone only takes cells: it takes none of the attacker's five-points or
//     double points away, so every defence of the proof has the same threat to answer and
//     the same points that stop it; nor does it make or unmake a five of the attacker's (a row
//     of the attacker's stones is as long with it as without it, so a five stays exactly five);
//   - it could give the defender a five-point or a new four (a new reply) only in a line of
//     five cells with the defender's stones. With one of the proof's defender stones in it,
//     the cell lies within four of that stone on a line, and is tried. With the stones that
//     stand now only, the move makes a four at once (tried), or makes a five-cell line with
//     three stones and two empty cells, whose two cells may become new fours: those matter
//     only where the defender's fours are replies, that is when the proof answers threes (then
//     these moves are tried too). Under standard a stone can also turn a four of the
//     defender's into a six, which takes a reply away, and leaves every reply the proof answers
//     answered.
// Under renju that is not enough: a stone can make a point forbidden to Black or allowed
// again, through the rule's recursion (a three is real only when its four-point is allowed),
// from further than any line of the proof's cells, and the proof reads such checks: that
// Black's moves are allowed, that Black may not block a four. So under renju every move is
// listed (Black's forbidden ones lose at once and are not), and each is answered by the proof
// only after refute has played it through again with the move on the board, every check asked
// again; so the zone holds every cell the proof read, forbidden-point checks included.
// Five-points of the side to move itself are not here: with one it wins at once.
std::vector<int> lost_candidates(ThreatBoard& b, const Zone& zone);

// Every listed move of the side to move refuted: by the win after a pass when that still holds
// with the move on the board (checked move by move, which costs far less than a search), else
// by a win of its own, written out. Moves already in `done` are skipped. False (with the
// move) when one is not refuted.
bool refute(ProofSearch& s, int max_plies, const Attack& if_passed, const std::vector<int>& moves,
            std::vector<Refutation>& done, int& failed);

}  // namespace quintet::solver
