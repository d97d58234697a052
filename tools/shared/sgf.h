#pragma once
// Game records in SGF (FF[4], GM[4] for gomoku), as match runners write them: one game
// tree per game, the moves as ;B[xy] / ;W[xy] with the x letter first ('a' = 0, then up
// to 'z' and on with 'A' for boards over 26), Black moving first. A record may also start
// from setup stones (AB, AW in the root), carry markup on its moves (BM, TE, LB, MA...)
// and hold variations: other moves tried from a position of the game, with their own
// continuations.
#include <cstdint>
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

// A move off the main line. Positions are numbered: 0 the empty board, k (1 to
// moves.size()) the position after moves[k - 1], and moves.size() + 1 + j the position
// after variations[j]; a variation move is played on the position `parent`, which comes
// before it (a setup stone's position is never one: variations start at the root or
// later). Its colour follows from the position, as on the main line.
struct RecordVariation {
    RecordMove move;
    size_t parent = 0;
};

struct GameRecord {
    int size = 15;
    std::string black, white;  // the players (PB, PW)
    std::string result;        // "B+", "W+", "0" for a draw, or "" when unfinished (RE)
    std::string result_text;   // what ended the game, in words (the root's C[...])
    // The game's place, each written only when set: DT (the date, YYYY-MM-DD), EV (the event,
    // e.g. the match or tournament), GN (the game's name) and RU (the rule, e.g. "freestyle").
    std::string date, event, game_name, rule;
    std::vector<RecordMove> moves;  // the main line in played order, colours alternating from Black
    int64_t clock_ms = 0;           // the time for the whole game per side (TM, in seconds), 0 for none
    std::vector<RecordVariation> variations = {};
};

// The game as one SGF game tree; setup stones go into the root as AB and AW. At a position
// with variations the main line's move comes first. When the main line ends at a position
// that has variations, an empty node leads them, so that the main line still ends there.
std::string write_game(const GameRecord& game);

struct ReadOptions {
    // Read the root's AB/AW stones as setup stones. They must be as many of each colour, or
    // one more of Black's, so that they can be placed in turn from Black (a PL that names
    // another side to move is refused). Without this option any setup stone is refused.
    bool setup_stones = false;
    // Read the moves off the main line into `variations`, each checked on its own line as
    // the main line's are; without this option they are skipped.
    bool variations = false;
};

// The games of an SGF text (a UTF-8 byte-order mark at its start is passed over), one per
// game tree, each on its main line (the first variation where a tree branches). False, with
// a reason, when the text is not SGF, a game has no SZ of 6..30 (15 when absent), places
// setup stones (AB, AW) the options do not allow or removes stones (AE), has a move off the
// board or on a stone, or does not alternate Black and White from Black. A move comment
// "opening" (or one starting "opening") marks an opening stone; a move node's other
// properties are kept as its markup. TM (seconds) is read into `clock_ms`.
bool read_games(const std::string& text, std::vector<GameRecord>& games, std::string& error,
                const ReadOptions& options = {});

// The text without the UTF-8 byte-order mark that some editors put at the start of a file.
std::string without_byte_order_mark(const std::string& text);

// A record's moves on a fresh board, checking each; false with a reason.
bool replay(const GameRecord& game, match::MatchBoard& board, std::string& error);

}  // namespace quintet::sgf
