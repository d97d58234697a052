#pragma once
#include <cstdint>

#include "position/position.h"
#include "search/scored_move.h"

namespace quintet {

// Attacker's forcing moves while open threes may still be made.
void attack_moves_threes(Position& pos, MoveList& list);
// Attacker's forcing moves once only fives and fours count.
void attack_moves_fours(Position& pos, MoveList& list);
// Defender's replies to the attacker's last threat.
void defence_moves(Position& pos, MoveList& list);

// Ordering score of a point for colour c from the four lines through it alone.
int32_t threat_order_score(Position& pos, int8_t x, int8_t y, int colour);

}  // namespace quintet
