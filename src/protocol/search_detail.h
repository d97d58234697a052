#pragma once
// What the engine tells a manager about its search when asked (INFO show_detail):
// one MESSAGE line per finished iteration of a searched turn.
#include <cstdint>
#include <string>

#include "position/move.h"

namespace quintet {

struct IterationDetail {
    int32_t depth = 0;  // the iteration's root depth
    int32_t score = 0;  // the best root score after it, for the side to move
    Move best;
    uint64_t nodes = 0;  // alpha-beta and threat-search calls of the turn so far
    int64_t ms = 0;      // since the turn started
};

// "MESSAGE depth <d> score <s> best <x>,<y> nodes <n> ms <t> nps <r>", with
// "win" and "loss" for the proven scores and r = n * 1000 / max(t, 1).
std::string detail_line(const IterationDetail& detail);

}  // namespace quintet
