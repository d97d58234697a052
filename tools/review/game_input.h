#pragma once
// The games a review reads: SGF records (several games, setup stones, opening stones) or a
// bare list of moves in protocol coordinates.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "position/rules.h"
#include "sgf.h"

namespace quintet::review {

struct ReviewGame {
    sgf::GameRecord record;       // setup stones first (flagged), then the moves
    size_t setup = 0;             // how many of record.moves are setup stones
    Rule rule = Rule::Freestyle;  // what wins, and what Black may not play
    // +1 Black, -1 White when the last stone made five under the rule, or (White) when it was
    // Black's on a point forbidden under renju; else 0.
    int winner = 0;
    Forbidden forbidden = Forbidden::None;  // why Black's last stone lost, when it did so
};

// The stones of a game in the order they are placed, setup stones first.
std::vector<match::Point> stones_of(const ReviewGame& game);

// Reads the input: SGF when its first character is '(', otherwise moves "x,y x,y ..."
// (separated by spaces, line breaks or ';') on a board of `list_size`. Each game is judged by
// `rule` when given, else by its record's RU (a move list, or a record without RU: freestyle).
// False, with a reason naming the game and the move, for anything that is not such a record:
// not text, empty, a size out of range, a rule it does not know, a move off the board or on a
// stone, a move after a five or after Black's move on a forbidden point. Under standard a six
// ends nothing; setup and opening stones are placed as given, whatever the rule.
bool read_review_input(const std::string& text, int list_size, std::vector<ReviewGame>& games, std::string& error,
                       std::optional<Rule> rule = std::nullopt);

// "Black" or "White" for +1 or -1, and the colour letter "B" or "W".
const char* colour_name(int colour);
const char* colour_letter(int colour);

// The SGF letters of a point: x first, 'a' = 0 ... 'z', then 'A' for 26 and on.
std::string sgf_letters(match::Point p);

}  // namespace quintet::review
