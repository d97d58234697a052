#pragma once
// A finished (or unfinished) game drawn as an SVG picture: the board with its coordinates
// (x across, y down, from 0 as in the protocol), every stone with its move number, the last
// stone ringed, a line through the winning five, and the players and the result above.
#include <string>

#include "sgf.h"

namespace quintet::pictures {

// The whole SVG document. Each stone is one <circle class="stone black|white">, its number
// a <text class="number">; nothing is read but the record.
std::string board_svg(const sgf::GameRecord& game);

}  // namespace quintet::pictures
