#pragma once
// The referee's board, shared by the match runner and the browser board: stones in played
// order, reply parsing, the five-in-a-row test and the random openings.
#include <cstdint>
#include <string>
#include <vector>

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

// True when the stone at p is part of five or more in a row of its colour (any of the
// four directions through p).
bool makes_five(const MatchBoard& board, Point p);

// The stones of the first line of five or more through p (directions in the order x, y,
// diagonal, anti-diagonal), from one end to the other; empty when there is none.
std::vector<Point> five_through(const MatchBoard& board, Point p);

// A move reply is exactly "<digits>,<digits>" naming a point on the board.
bool parse_move_reply(const std::string& line, int size, Point& p);

std::string point_text(Point p);

// `count` distinct stones drawn near the centre from a generator seeded with (seed, draw),
// so an opening depends only on those two numbers; none of them completes a five.
// Empty when count stones do not fit or every attempt made a five.
std::vector<Point> random_opening(int size, int count, uint64_t seed, uint64_t draw);

}  // namespace quintet::match
