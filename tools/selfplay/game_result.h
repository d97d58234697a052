#pragma once
// A refereed game's result as the runner keeps it: how it ended and why, the moves with their
// reply times, each side's clock, and the lines that passed between the runner and the
// engines. Plain records, without processes, for the reports and the tests.
#include <cstdint>
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::selfplay {

using namespace quintet::match;

// What every game of a match shares; each engine's own settings are in its EngineEntry.
struct MatchConfig {
    int size = 15;
    int tolerance_ms = 1000;  // past a limit before a reply is a loss on time
    // The rule the referee judges by, sent to the engines as INFO rule and named in the records.
    Rule rule = Rule::Freestyle;
    int draw_after = 0;        // a draw once the board holds this many stones; 0: never
    bool show_detail = false;  // INFO show_detail 1 to both engines
    int wake_fd = -1;          // readable once the match is to stop (stop_signal.h)
};

// How a game ended. Every ending but Five, FullBoard and DrawAfter is a fault of the loser.
enum class Ending {
    Five,         // a line that wins under the rule
    FullBoard,    // a draw
    Time,         // no reply within the turn limit or the game clock, plus the tolerance
    Illegal,      // a reply that is not a move, off the board, or on a stone
    Error,        // ERROR or UNKNOWN in answer to a move request
    Crash,        // exited, or stopped reading or writing, during the game
    NoStart,      // did not answer START with OK
    Interrupted,  // the match stopped before the game ended: not a result
    DrawAfter,    // adjudicated a draw at the --draw-after length
    Forbidden,    // Black played a forbidden point under renju
};
inline constexpr int Endings = 10;

// "five", "full_board", "time", "illegal", "error", "crash", "no_start", "interrupted", "draw_after",
// "forbidden"
const char* ending_word(Ending ending);
// The ending for a word of ending_word; false for any other word.
bool ending_from_word(const std::string& word, Ending& ending);

struct MoveRecord {
    int engine = 0;  // the side: 0 or 1, as given to play_game
    Point point;
    int64_t reply_ms = 0;
    std::string message;  // the engine's last MESSAGE of the turn, shortened; "" when none
};

// A line between the runner and an engine, for the log: what the runner sent ('<'), what the
// engine wrote on its output ('>') or on its standard error ('!').
struct TranscriptLine {
    int engine = 0;
    char direction = '<';
    int64_t ms = 0;  // since the game began
    std::string text;
};

// One side's account of its clock in a game.
struct SideTiming {
    int64_t used_ms = 0;       // its replies added up
    int64_t max_reply_ms = 0;  // its slowest reply
    int over_budget = 0;       // replies past its turn time (or the time left) but inside the tolerance
    int time_losses = 0;       // 1 when it lost the game on time
};

struct GameResult {
    int first = 0;    // the side that moved first after the opening
    int winner = -1;  // 0 or 1, -1 a draw or no result
    Ending ending = Ending::Interrupted;
    std::string detail;                     // what the losing engine did, e.g. "no reply within 1300 ms"
    Forbidden forbidden = Forbidden::None;  // why its last move was forbidden, for Ending::Forbidden
    std::vector<Point> opening;
    std::vector<MoveRecord> moves;
    std::vector<TranscriptLine> transcript;
    size_t transcript_dropped = 0;  // beyond the cap kept for one game
    int stones = 0;                 // on the board at the end, opening included
    SideTiming timing[2];
    int illegal_replies = 0;
};

// True when the game counts: it was played to its end, or one engine forfeited it. A game
// that neither engine started, or that the match stopped, does not.
bool has_result(const GameResult& game);

// The game's slowest reply, of either side.
int64_t max_reply_ms(const GameResult& game);

}  // namespace quintet::selfplay
