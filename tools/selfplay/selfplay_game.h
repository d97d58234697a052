#pragma once
// One refereed game between two engine processes over the protocol, and the check before a
// match that each engine starts and answers. All that is read from engines is read here. A
// game knows its two engines and nothing of the match or tournament around it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine_entry.h"
#include "game_result.h"

namespace quintet::selfplay {

// Plays a game between `engines[0]` and `engines[1]`, both started fresh, `first` moving
// first after the opening. Each line an engine writes on its standard error is handed to
// `on_stderr` (side, text) as it comes, from the thread that plays the game.
GameResult play_game(const MatchConfig& config, const EngineEntry* const (&engines)[2], int first,
                     const std::vector<Point>& opening, const std::function<void(int, const std::string&)>& on_stderr);

struct EngineCheck {
    bool ok = false;
    std::string problem;  // when not ok: what happened, e.g. "exited with status 1 before answering START"
    std::string name;     // from its ABOUT line, e.g. "quintet 1.1"; "" when it gave none
};

// Starts every engine at once, as a game would, and asks each for START and ABOUT. An
// engine that cannot start, exits, or does not answer START with OK is not ok; ABOUT only
// names it. Standard error goes to `on_stderr` (engine index, text).
std::vector<EngineCheck> check_engines(const MatchConfig& config, const std::vector<EngineEntry>& engines,
                                       const std::function<void(int, const std::string&)>& on_stderr);

}  // namespace quintet::selfplay
