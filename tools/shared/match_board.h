#pragma once
// The referee's board, shared by the match runner and the browser board: stones in played
// order, reply parsing, the referee's judgement of a move under a rule and the random
// openings. What wins and what is forbidden is the rules module's (position/rules.h): the
// referee only asks it.
#include <cstdint>
#include <string>
#include <vector>

#include "position/rules.h"

namespace quintet::match {

struct Point {
    int x = 0;
    int y = 0;
};

struct MatchBoard {
    int size = 15;
    std::vector<int8_t> cells;  // size * size, 0 empty, +1 for the side that moved first, -1
    std::vector<Point> stones;  // in the order played; colours alternate from +1
};

MatchBoard empty_board(int size);
int colour_of_stone(size_t index);  // +1 for even indices, -1 for odd ones
int side_to_move(const MatchBoard& board);
bool is_empty_point(const MatchBoard& board, Point p);
bool board_full(const MatchBoard& board);

// Places a stone of the side to move; the point must be empty and on the board.
void place_stone(MatchBoard& board, Point p);

// The board as the rules module reads it.
StoneGrid stone_grid(const MatchBoard& board);

// True when the stone at p is part of a line that wins for its colour under `rule` (five or
// more in a row under freestyle; exactly five under standard, and for Black under renju).
bool makes_five(const MatchBoard& board, Point p, Rule rule = Rule::Freestyle);

// The stones of the first winning line through p under `rule` (directions in the order x, y,
// diagonal, anti-diagonal), from one end to the other; empty when there is none.
std::vector<Point> five_through(const MatchBoard& board, Point p, Rule rule = Rule::Freestyle);

// Why the side to move may not play the empty point p: a kind only for Black under renju,
// None for a point that makes exactly five.
Forbidden forbidden_move(const MatchBoard& board, Rule rule, Point p);

// A move as the referee judges it.
struct Verdict {
    Forbidden forbidden = Forbidden::None;  // Black's stone on a forbidden point: Black loses
    std::vector<Point> line;                // otherwise the winning line it made, if any
};

// The side to move plays the empty point p under `rule`: the stone is placed (also on a
// forbidden point, so that a record shows the move that lost) and judged.
Verdict play_refereed(MatchBoard& board, Rule rule, Point p);

// A move reply is exactly "<digits>,<digits>" naming a point on the board.
bool parse_move_reply(const std::string& line, int size, Point& p);

std::string point_text(Point p);

// `count` distinct stones drawn near the centre from a generator seeded with (seed, draw),
// so an opening depends only on those two numbers; none of them wins under `rule` or is
// Black's on a forbidden point. Empty when count stones do not fit or every attempt failed.
std::vector<Point> random_opening(int size, int count, uint64_t seed, uint64_t draw, Rule rule = Rule::Freestyle);

}  // namespace quintet::match
