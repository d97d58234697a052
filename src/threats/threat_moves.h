#pragma once
#include <cstddef>
#include <cstdint>

#include "position/position.h"
#include "search/scored_move.h"

namespace quintet {

// Each filter keeps the candidates its node rule calls for, in their order,
// and returns how many remain (possibly none).

// Attacker's forcing moves while open threes may still be made.
size_t attack_moves_threes(const Position& pos, ScoredMove* list, size_t count);
// Attacker's forcing moves once only fives and fours count.
size_t attack_moves_fours(const Position& pos, ScoredMove* list, size_t count);
// Defender's replies to the attacker's last threat.
size_t defence_moves(const Position& pos, ScoredMove* list, size_t count);

inline void attack_moves_threes(const Position& pos, MoveList& list) {
    list.resize(attack_moves_threes(pos, list.data(), list.size()));
}
inline void attack_moves_fours(const Position& pos, MoveList& list) {
    list.resize(attack_moves_fours(pos, list.data(), list.size()));
}
inline void defence_moves(const Position& pos, MoveList& list) {
    list.resize(defence_moves(pos, list.data(), list.size()));
}

// Ordering score of a point for colour c from the four lines through it alone.
int32_t threat_order_score(const Position& pos, int8_t x, int8_t y, int colour);

}  // namespace quintet
