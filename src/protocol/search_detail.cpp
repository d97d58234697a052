/*
 * Formats one search iteration as a line of text, without the line end, which the caller adds.
 */
#include "protocol/search_detail.h"

#include "search/weights.h"

namespace quintet {

std::string detail_line(const IterationDetail& d) {
    const std::string score = d.score == WinScore ? "win" : d.score == LossScore ? "loss" : std::to_string(d.score);
    // At least 1, to avoid dividing by zero: 500 nodes in 0 ms give nps 500000.
    const uint64_t ms = d.ms > 1 ? static_cast<uint64_t>(d.ms) : 1;
    return "MESSAGE depth " + std::to_string(d.depth) + " score " + score + " best " + std::to_string(d.best.x) + "," +
           std::to_string(d.best.y) + " nodes " + std::to_string(d.nodes) + " ms " + std::to_string(d.ms) + " nps " +
           std::to_string(d.nodes * 1000 / ms);
}

}  // namespace quintet
