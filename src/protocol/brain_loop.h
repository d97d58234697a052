#pragma once
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "position/move.h"
#include "position/position.h"

namespace quintet {

// Stones of the last BOARD block, kept until the next command places them.
struct PendingBoard {
    std::vector<Move> moves;
    std::vector<int32_t> colours;  // 1 or 2, parallel to moves
    bool pending = false;
};

struct BrainLoop {
    Position position;
    PendingBoard board;
};

// The version is the CMake project version, passed down as a compile definition.
#ifndef QUINTET_VERSION
#error "QUINTET_VERSION (the project version) must be defined by the build"
#endif
inline constexpr const char* AboutLine =
    R"(name="quintet", version=")" QUINTET_VERSION R"(", author="quintet authors", country="-")";

// Empties the position and restores the search parameters.
void reset_game(Position& pos);

// Reads commands from `in` and answers on `out` until END or the end of input.
void run_brain_loop(BrainLoop& loop, std::istream& in, std::ostream& out);

// How one command ended: done (read the next), END, or the input ran out before the
// command was complete.
enum class CommandEnd { Done, End, InputEnded };

// Reads and runs one command, as one turn of run_brain_loop does (a BOARD block that
// asks for an answer at once includes its BEGIN).
CommandEnd run_command(BrainLoop& loop, std::istream& in, std::ostream& out);

}  // namespace quintet
