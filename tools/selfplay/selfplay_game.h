#pragma once
// One refereed game between two engine processes over the protocol, and the check before a
// match that each engine starts and answers. All that is read from engines is read here.
#include <cstdint>
#include <string>
#include <vector>

#include "match_board.h"

namespace quintet::selfplay {

using namespace quintet::match;

struct MatchConfig {
    int size = 15;
    int turn_ms = 1000;
    int64_t match_ms = 180000;  // 0: no match clock (time_left is then never sent)
    int tolerance_ms = 1000;
    bool show_detail = false;  // INFO show_detail 1 to both engines
    // An engine's command: its absolute path, then its arguments. It starts in its folder.
    std::vector<std::string> engine_argv[2];
    std::string engine_dir[2];
    int wake_fd = -1;  // readable once the match is to stop (stop_signal.h)
};

// How a game ended. Every ending but the first two is a fault of the losing engine.
enum class Ending {
    Five,         // five or more in a row
    FullBoard,    // a draw
    Time,         // no reply within the turn limit or the match clock, plus the tolerance
    Illegal,      // a reply that is not a move, off the board, or on a stone
    Error,        // ERROR or UNKNOWN in answer to a move request
    Crash,        // exited, or stopped reading or writing, during the game
    NoStart,      // did not answer START with OK
    Interrupted,  // the match stopped before the game ended: not a result
};

// "five", "full_board", "time", "illegal", "error", "crash", "no_start", "interrupted"
const char* ending_word(Ending ending);

struct MoveRecord {
    int engine = 0;  // 0 for engine1, 1 for engine2
    Point point;
    int64_t reply_ms = 0;
    std::string message;  // the engine's last MESSAGE of the turn, shortened; "" when none
};

// A line an engine wrote besides its answers (MESSAGE, DEBUG, and ERROR or UNKNOWN that
// answered no request), for the log.
struct EngineRemark {
    size_t moves_before = 0;  // engine moves recorded when it came
    int engine = 0;
    std::string text;
};

struct GameResult {
    int index = 0;    // from 0
    int first = 0;    // the engine that moved first after the opening
    int winner = -1;  // 0 engine1, 1 engine2, -1 a draw or no result
    Ending ending = Ending::Interrupted;
    std::string detail;  // what the losing engine did, e.g. "no reply within 1300 ms"
    std::vector<Point> opening;
    std::vector<MoveRecord> moves;
    std::vector<EngineRemark> remarks;
    size_t remarks_dropped = 0;  // beyond the cap kept for one game
    int stones = 0;              // on the board at the end, opening included
    int64_t max_reply_ms = 0;
    int late_replies = 0;
    int illegal_replies = 0;
};

// True when the game counts: it was played to its end, or one engine forfeited it. A game
// that neither engine started, or that the match stopped, does not.
bool has_result(const GameResult& game);

// Plays game `index` (from 0): engines started fresh, engine1 moving first after the
// opening in even games and engine2 in odd ones.
GameResult play_game(const MatchConfig& config, int index, const std::vector<Point>& opening);

struct EngineCheck {
    bool ok = false;
    std::string problem;  // when not ok: what happened, e.g. "exited with status 1 before answering START"
    std::string name;     // from its ABOUT line, e.g. "quintet 1.1"; "" when it gave none
};

// Starts both engines at once, as a game would, and asks each for START and ABOUT. An
// engine that cannot start, exits, or does not answer START with OK is not ok; ABOUT only
// names it.
void check_engines(const MatchConfig& config, EngineCheck (&checks)[2]);

}  // namespace quintet::selfplay
