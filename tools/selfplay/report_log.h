#pragma once
// The log's account of a game: who moved first, the opening, every move with its reply time,
// why the game ended, then every line that passed between the runner and the engines both
// ways (with the engines' standard error), and the game's line.
#include <ostream>
#include <string>

#include "report_text.h"
#include "scoreboard.h"

namespace quintet::selfplay {

// `opening_name` says which opening it was ("opening 5 turned 90", "a random opening", "").
void log_game(std::ostream& log, const FinishedGame& game, const Field& field, const std::string& opening_name,
              const std::string& line);

}  // namespace quintet::selfplay
