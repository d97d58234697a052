#pragma once
// One side's engine process in a board game, driven over the protocol as a match runner
// does: START, INFO timeout_turn and show_detail (and with a game clock timeout_match and,
// every turn, time_left), then TURN while the engine is in step with the game, else
// RESTART and a BOARD block of the whole game.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "child_process.h"
#include "match_board.h"

namespace quintet::board {

struct EngineInfo {
    std::string path;  // from the command line, checked at start
    std::string name;  // from its ABOUT line, else the file name
};

struct EngineSide {
    ChildProcess process;
    int engine = -1;                   // index of the engine it runs; -1 when none runs
    int size = 0;                      // the board it was started on
    int turn_ms = 0;                   // the timeout_turn it was last told
    int64_t match_ms = 0;              // the timeout_match it was last told
    std::vector<match::Point> stones;  // the position the engine holds, in played order
};

// Late: past the time per move (and the tolerance); Time: past the time left on the clock.
enum class EngineOutcome { Move, Error, Illegal, Late, Time, Exited, NoStart, Cancelled };

struct EngineReply {
    EngineOutcome outcome = EngineOutcome::Cancelled;
    match::Point point;
    int64_t ms = 0;      // from the request to the reply
    std::string detail;  // what went wrong, in words
};

struct MoveRequest {
    int engine = 0;
    std::string path;
    int size = 15;
    int turn_ms = 1000;
    int tolerance_ms = 1000;           // a reply later than turn_ms + this is late
    std::vector<match::Point> stones;  // the game so far; the engine moves next
    int64_t match_ms = 0;              // the game clock per side, 0 for none
    int64_t left_ms = 0;               // with a clock: the time the engine has left
};

// The engine's move on request.stones. MESSAGE lines go to on_message as they arrive;
// cancelled() is asked a few times a second, and a true answer ends the wait (the engine
// is then killed). Any outcome but Move leaves no process behind.
EngineReply engine_move(EngineSide& side, const MoveRequest& request,
                        const std::function<void(const std::string&)>& on_message,
                        const std::function<bool()>& cancelled);

// Sends END to every running engine, gives them a moment to exit, kills the rest and
// reaps them all.
void end_engines(std::span<EngineSide> sides);

// The engine's name from its ABOUT line (name="..." version="..."), or "" when it gives none
// within a few seconds.
std::string about_name(const std::string& path);

}  // namespace quintet::board
