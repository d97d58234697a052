#pragma once
// Game records in SGF (FF[4], GM[4] for gomoku), as match runners write them: one game
// tree per game, the moves as ;B[xy] / ;W[xy] with the x letter first ('a' = 0, then up
// to 'z' and on with 'A' for boards over 26), Black moving first.
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::sgf {

struct RecordMove {
    match::Point point;
    bool opening = false;  // an opening stone, placed before the players took over
    std::string comment;   // written as C[...]; for a played move, e.g. its reply time
};

struct GameRecord {
    int size = 15;
    std::string black, white;       // the players (PB, PW)
    std::string result;             // "B+", "W+", "0" for a draw, or "" when unfinished (RE)
    std::string result_text;        // what ended the game, in words (the root's C[...])
    std::vector<RecordMove> moves;  // in played order, colours alternating from Black
};

// The game as one SGF game tree.
std::string write_game(const GameRecord& game);

// The games of an SGF text, one per game tree, each on its main line (the first variation
// where a tree branches). False, with a reason, when the text is not SGF, a game has no
// SZ of 6..30 (15 when absent), places setup stones (AB, AW), has a move off the board
// or on a stone, or does not alternate Black and White from Black. A move comment
// "opening" (or one starting "opening") marks an opening stone.
bool read_games(const std::string& text, std::vector<GameRecord>& games, std::string& error);

// A record's moves on a fresh board, checking each; false with a reason.
bool replay(const GameRecord& game, match::MatchBoard& board, std::string& error);

}  // namespace quintet::sgf
