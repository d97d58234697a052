#pragma once
// Openings that quintet's own search judges close to even, for an openings file.
#include <iosfwd>
#include <string>
#include <vector>

#include "match_board.h"
#include "selfplay_options.h"

namespace quintet::selfplay {

struct MadeOpening {
    std::vector<match::Point> stones;  // in the order played, colours alternating from the first player
    int score = 0;                     // the search's score for the side to move
};

// Draws openings of `request.stones` stones within `request.spread` points of the centre of
// a board of `size` from a generator seeded with `seed`, and keeps those in which, under
// `rule`, no stone wins or is Black's on a forbidden point, the threat search finds no forced
// win for either side, and the search scores the side to move within the bound (the mean of
// two depths, which cancels the search's lean towards the side that moves last); none alike
// under the board's turns and reflections. The searches are the engine's under `rule`. Says
// how far it has come on `progress`. Fewer than asked when the draws run out (a thousand a
// wanted opening). Stops early, with those found, once a stop is asked for (stop_signal.h).
// Uses the engine library's process-wide tables and settings: one call at a time.
std::vector<MadeOpening> make_openings(int size, Rule rule, const OpeningsRequest& request, uint64_t seed,
                                       std::ostream& progress);

// The openings as an openings file, with a heading that says how they were made.
std::string openings_file(int size, Rule rule, const OpeningsRequest& request, uint64_t seed,
                          const std::vector<MadeOpening>& openings);

}  // namespace quintet::selfplay
