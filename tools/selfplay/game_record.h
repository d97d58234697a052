#pragma once
// A refereed game as a game record (SGF, pictures): the opening and the engines' moves with
// their reply times, the engines named as Black and White, the result and why.
#include <string>

#include "selfplay_game.h"
#include "sgf.h"

namespace quintet::selfplay {

// The engine (0 or 1) that plays Black, the colour of the game's first stone: the one that
// moves first after the opening when the opening has an even number of stones.
int black_engine(const GameResult& game);

// `players` names engine1 and engine2 (e.g. "engine1 (quintet 1.1)"). The result is "B+" or
// "W+" for a five, "B+T" or "W+T" when the loser ran out of time, "B+F" or "W+F" for any
// other fault, "0" for a draw; each move's comment is its reply time and the engine's last
// MESSAGE of the turn.
sgf::GameRecord game_record(const GameResult& game, int size, const std::string (&players)[2]);

// What ended the game, in words: "engine2 won: five in a row", "draw: the board is full",
// "engine1 won: engine2 ran out of time (no reply within 1300 ms)" ...
std::string result_text(const GameResult& game);

}  // namespace quintet::selfplay
