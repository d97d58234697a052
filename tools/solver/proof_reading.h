#pragma once
// Proofs read back from the proof table after a search: the tree of a proven position (the
// table having lost part of it, that part is proven again), the cells it reads (its zone),
// and the searches that find a proof (growing limits) and the shortest one.
#include "proof_search.h"
#include "proof_tree.h"
#include "threat_board.h"

namespace quintet::solver {

// What a proof of the opponent's win reads of the board, for the moves of the side to move
// that the proof answers without a search of their own (see lost_candidates).
struct Zone {
    CellSet cells;            // the proof's moves; at each defence the attacker's five-points,
                              // its double points and the five-points each of those makes
    CellSet defender_stones;  // the defender's moves in the proof
    bool threes = false;      // some defence answers a three, so the defender's fours are among its replies
};

// Searches the side to move's win on the board within `max_plies` and writes its proof; the
// proof's zone too when asked.
SearchResult prove_and_extract(ProofSearch& s, int max_plies, Attack& out, Zone* zone);

// A proof of the side to move's win within `max_plies`, looked for within a few growing
// limits first.
SearchResult find_proof(ProofSearch& s, int max_plies, Attack& out, Zone* zone);

// With budget left, the shortest proof (its zone replaces `zone` when it is shorter): true
// when the proof is then the shortest among threat sequences.
bool shorten(ProofSearch& s, Attack& proof, Zone* zone);

}  // namespace quintet::solver
