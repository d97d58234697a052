#pragma once
#include "position/position.h"
#include "position/rules.h"
#include "position/threat_summary.h"

namespace quintet {

enum class Direction { AlongY, AlongX, Diagonal, AntiDiagonal };

// Read the window of `side` through (x, y) along one direction and add 1 to
// (or take 1 from) the counter of its kind. The board is only read.
template <Direction D>
void add_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side);
template <Direction D>
void remove_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side);

// The rule the line analysis counts wins by (exactly five for the colours that need it).
// Called by every clear of a position with the engine's rule; the kinds read by another
// rule are forgotten when it changes.
void read_lines_by_rule(Rule rule);

// Replaces the windows through last_move in both summaries and writes last_colour
// to its cell; called by make_move while the point is still empty.
void update_threats(Position& pos);

// The summary of `side` if a stone of colour `colour` stood on the empty point
// (x, y). Read from the line rows; the position is not touched.
ThreatSummary threats_after(const Position& pos, int x, int y, int colour, int side);

// What a stone on the empty point (x, y) does to the summaries, read from the
// four lines through it (refreshed first where a line near the point changed).
const PointEffect& point_effect(const Position& pos, int x, int y);

// `summary` (of `side`) with a stone of `colour` on the point `e` describes.
ThreatSummary summary_with(const ThreatSummary& summary, const PointEffect& e, int colour, int side);

// Adds the windows of `side` through the empty point that `e` describes in all
// four directions, with `placed` (0, +1 or -1) standing on it.
void add_point_windows(ThreatSummary& summary, const PointEffect& e, int side, int placed);

}  // namespace quintet
