#pragma once
// The games a review reads: SGF records (several games, setup stones, opening stones) or a
// bare list of moves in protocol coordinates.
#include <cstddef>
#include <string>
#include <vector>

#include "sgf.h"

namespace quintet::review {

struct ReviewGame {
    sgf::GameRecord record;  // setup stones first (flagged), then the moves
    size_t setup = 0;        // how many of record.moves are setup stones
    int winner = 0;          // +1 Black, -1 White when the last stone made five, else 0
};

// The stones of a game in the order they are placed, setup stones first.
std::vector<match::Point> stones_of(const ReviewGame& game);

// Reads the input: SGF when its first character is '(', otherwise moves "x,y x,y ..."
// (separated by spaces, line breaks or ';') on a board of `list_size`. False, with a reason
// naming the game and the move, for anything that is not such a record: not text, empty, a
// size out of range, a move off the board or on a stone, a move after a five.
bool read_review_input(const std::string& text, int list_size, std::vector<ReviewGame>& games, std::string& error);

// "Black" or "White" for +1 or -1, and the colour letter "B" or "W".
const char* colour_name(int colour);
const char* colour_letter(int colour);

// The SGF letters of a point: x first, 'a' = 0 ... 'z', then 'A' for 26 and on.
std::string sgf_letters(match::Point p);

}  // namespace quintet::review
