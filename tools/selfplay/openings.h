#pragma once
// Openings files, one opening a line, in either of two notations (told apart line by line):
// - offsets, as match runners exchange them: "dx,dy, dx,dy, ..." from the board's centre
//   (size / 2 on each axis), y growing downwards;
// - letters and numbers ("pos" notation): "h8i9j10" or "h8 i9 j10", a column letter from a
//   and a row number from 1 at the bottom, so that h8 is the centre of the 15x15 board.
// The first player's stone comes first; blank lines and lines starting with '#' are skipped.
// And the board's eight symmetries, which make one opening into up to eight.
#include <string>
#include <string_view>
#include <vector>

#include "match_board.h"

namespace quintet::selfplay {

using Opening = std::vector<match::Point>;

// The openings of `text` as points on a board of `size`. False, with "line N: why", on a
// line that is neither notation, a stone off the board, a point given twice, an opening that
// already holds a win under `rule` or puts Black on a point forbidden when it was played, or
// one that leaves no point empty; false too when the text holds no opening at all.
bool parse_openings(std::string_view text, int size, std::vector<Opening>& openings, std::string& error,
                    Rule rule = Rule::Freestyle);

// The openings built into the runner for the 15 x 15 board under `rule`, each file judged
// balanced under its own rule (openings-15.txt for freestyle, openings-15-standard.txt and
// openings-15-renju.txt), embedded at build time so that the runner reads no file of its own.
std::string_view builtin_openings_15(Rule rule);

// The board's symmetries: 0 leaves the stones as they are, 1 to 3 turn the board by 90, 180
// and 270 degrees, 4 to 7 mirror it (left-right, top-bottom, on the main diagonal, on the
// other one). Every stone is mapped, the order and colours kept.
inline constexpr int Symmetries = 8;
Opening transformed(const Opening& opening, int size, int symmetry);

// "as given", "turned 90", "mirrored left-right" ...
const char* symmetry_name(int symmetry);

// The symmetries that give distinct openings, the identity first: an opening that some
// symmetry leaves as it is has fewer than eight.
std::vector<int> distinct_symmetries(const Opening& opening, int size);

}  // namespace quintet::selfplay
