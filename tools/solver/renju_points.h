#pragma once
// Under renju, the points Black may not play, as the solver asks about them. The rules module
// judges them (position/rules.h: the one forbidden-point test of the engine, every referee and
// the solver); the board's own facts only tell the many points that cannot be forbidden without
// asking it. And White's wins that only the rule makes: a four whose one five-point Black may not
// take.
#include "threat_board.h"

namespace quintet::solver {

// Whether Black's stone on the empty cell may make a forbidden shape: it makes no five, and it
// makes two five-points at once, a three shape on two lines, or a line of six. A point for
// which this is false is not forbidden (a double four makes two five-points, a double three a
// three on two lines), and stays so whatever White stones are added (they only take cells from
// Black's lines), so the rules module need not be asked.
bool black_may_be_forbidden(const ThreatBoard& b, int cell);

// Under renju, whether Black may not play the empty cell; false under the other rules.
bool black_forbidden(ThreatBoard& b, int cell);
// The same with, for the question only, White stones on `white` and `white2` (-1: none) as well.
bool black_forbidden_with_white(ThreatBoard& b, int cell, int white, int white2 = -1);

// Whether one White stone more could make Black's allowed point forbidden. White stones add no
// six, no four and no three of Black's; they can only make a three real, by making its
// four-point allowed, so only a point with three shapes on two lines can turn into a double
// three. A point for which this is false stays allowed whatever White plays.
inline bool black_point_may_turn_forbidden(const ThreatBoard& b, int cell) {
    return b.colour[0].three_shape_lines[cell] >= 2;
}

// The same with a Black stone on `black` and a White one on `white` for the question (no quick
// answer: a Black stone can add the shapes that forbid a point).
bool black_forbidden_with(ThreatBoard& b, int cell, int black, int white);

// Under renju: a point where White's stone makes one five-point that Black may not take (judged
// with that stone on the board), so that White wins there as with two; -1 when there is none.
int winning_four_point(ThreatBoard& b);
// All of them (at most `room`), each with its five-point: four[i][0] the point, four[i][1] the
// five-point; returns how many.
int winning_four_points(ThreatBoard& b, int (*four)[2], int room);
// Would White's stone on the empty cell make such a point on its lines (a new four)?
bool makes_winning_four(ThreatBoard& b, int cell);

// The empty cell nearest to `cell` (by rows and columns, then in board order) that the side to
// move may play; -1 when there is none.
int playable_cell_near(ThreatBoard& b, int cell);

}  // namespace quintet::solver
