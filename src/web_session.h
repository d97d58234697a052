#pragma once
// The command loop fed in pieces, as the browser's worker receives the protocol: text
// comes in chunks of any size, and a command (a BOARD block, or START with its size on
// the next line) may span chunks. Each command is run once its input is complete, by
// the same loop as the native engine's.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "protocol/brain_loop.h"

namespace quintet::web {

struct Session {
    BrainLoop loop;
    std::string input;   // from the start of the first command not yet run to its end
    size_t sent = 0;     // output bytes of that command that its unfinished runs passed on
    bool ended = false;  // END was run: like the exited process, the session reads no more
};

// Appends `text` to the session's input and runs every command whose input is there,
// writing the replies to `out` as they are made (each flushed). Returns false once END
// has been run.
bool feed(Session& session, std::string_view text, std::ostream& out);

}  // namespace quintet::web
