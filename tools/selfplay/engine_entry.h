#pragma once
// An engine of a match or tournament: its command, its name and its own settings, read from
// the fields of --engine (key=value words) over the defaults of --each and of the runner's
// options. Without processes, so that the tests read it alone.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quintet::selfplay {

// Sent as INFO max_memory when an engine's fields do not say otherwise: 350 MiB, the limit
// tournaments commonly give an engine. 0 sends "no limit".
inline constexpr int64_t DefaultMaxMemory = int64_t{350} << 20;

struct EngineEntry {
    std::string name;                       // from name=; "" until the runner names it (label)
    std::string label;                      // how lines and records call it: the name, or "engine<N>"
    std::string about;                      // from its ABOUT line, e.g. "quintet 1.1"; filled by the check
    std::vector<std::string> argv;          // the program (made absolute by the runner), then its arguments
    std::string dir;                        // the folder it starts in: its program's
    int turn_ms = 1000;                     // sent as INFO timeout_turn
    int64_t game_ms = 180000;               // its clock for a game (INFO timeout_match, time_left); 0: none
    int64_t max_memory = DefaultMaxMemory;  // bytes, sent as INFO max_memory
    std::vector<std::pair<std::string, std::string>> info;  // further INFO KEY VALUE lines, in order
};

// Splits a command line into words: spaces separate them, '...' keeps its text as it is,
// "..." too but for \" and \\, and a backslash outside quotes keeps the next character.
// False, with a reason, on a quote left open. A whole text that names an executable file,
// spaces and all, is that program without arguments.
bool split_command_line(const std::string& text, std::vector<std::string>& words, std::string& error);

// Applies key=value fields to `entry`: cmd=COMMAND, name=NAME, turn_ms=T, game_ms=M,
// max_memory=BYTES and info.KEY=VALUE (an INFO line of its own; a key given twice keeps the
// last value). `defaults` says the fields come from --each, where name and cmd are refused.
// False, with "field: why", at the first field it cannot take.
bool apply_engine_fields(const std::vector<std::string>& fields, bool defaults, EngineEntry& entry, std::string& error);

}  // namespace quintet::selfplay
