#pragma once
#include <cstdint>

#include "position/position.h"

namespace quintet {

// Ply of the threat search node being run; 1 for every outside call.
extern int32_t threat_ply;
// Its part of reset_search_state: the ply back at 1.
void reset_threat_search_state();

// Can the attacker force a win with threats? True means proven and recorded
// as a Proven entry in the transposition table; false proves nothing.
bool threat_search(Position& pos, bool attacker_to_move);

}  // namespace quintet
