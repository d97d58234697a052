#pragma once
// Game records in SGF (FF[4], GM[4] for gomoku), as match runners write them: one game
// tree per game, the moves as ;B[xy] / ;W[xy] with the x letter first ('a' = 0, then up
// to 'z' and on with 'A' for boards over 26), Black moving first. A record may also start
// from setup stones (AB, AW in the root) and carry markup on its moves (BM, TE, LB, MA...).
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::sgf {

// A property of a move node other than the move and its comment, kept as read and
// written back as it is: "BM" {"1"}, "LB" {"hh:1", "ii:2"}.
struct Markup {
    std::string name;
    std::vector<std::string> values;
};

struct RecordMove {
    match::Point point;
    bool opening = false;  // an opening stone, placed before the players took over
    std::string comment;   // written as C[...]; for a played move, e.g. its reply time
    // A setup stone: one of the root's AB/AW stones. They come first in `moves`, Black's
    // and White's in turn, so that the colours still alternate from Black.
    bool setup = false;
    std::vector<Markup> markup = {};  // written after the comment
};

struct GameRecord {
    int size = 15;
    std::string black, white;  // the players (PB, PW)
    std::string result;        // "B+", "W+", "0" for a draw, or "" when unfinished (RE)
    std::string result_text;   // what ended the game, in words (the root's C[...])
    // The game's place, each written only when set: DT (the date, YYYY-MM-DD), EV (the event,
    // e.g. the match or tournament), GN (the game's name) and RU (the rule, e.g. "freestyle").
    std::string date, event, game_name, rule;
    std::vector<RecordMove> moves;  // in played order, colours alternating from Black
};

// The game as one SGF game tree; setup stones go into the root as AB and AW.
std::string write_game(const GameRecord& game);

struct ReadOptions {
    // Read the root's AB/AW stones as setup stones. They must be as many of each colour, or
    // one more of Black's, so that they can be placed in turn from Black (a PL that names
    // another side to move is refused). Without this option any setup stone is refused.
    bool setup_stones = false;
};

// The games of an SGF text, one per game tree, each on its main line (the first variation
// where a tree branches). False, with a reason, when the text is not SGF, a game has no
// SZ of 6..30 (15 when absent), places setup stones (AB, AW) the options do not allow or
// removes stones (AE), has a move off the board or on a stone, or does not alternate Black
// and White from Black. A move comment "opening" (or one starting "opening") marks an
// opening stone; a move node's other properties are kept as its markup.
bool read_games(const std::string& text, std::vector<GameRecord>& games, std::string& error,
                const ReadOptions& options = {});

// A record's moves on a fresh board, checking each; false with a reason.
bool replay(const GameRecord& game, match::MatchBoard& board, std::string& error);

}  // namespace quintet::sgf
