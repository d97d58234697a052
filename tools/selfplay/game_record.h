#pragma once
// A refereed game as a game record (SGF, pictures): the opening and the engines' moves with
// their reply times, the engines named as Black and White, the result and why, and where the
// game belongs (date, event, name, rule).
#include <string>

#include "selfplay_game.h"
#include "sgf.h"

namespace quintet::selfplay {

// The side (0 or 1) that plays Black, the colour of the game's first stone: the one that
// moves first after the opening when the opening has an even number of stones.
int black_engine(const GameResult& game);

// Who won and why, in words, the sides called by `labels`: "five in a row: engine1 wins",
// "engine2 crashed: engine1 wins", "the board is full: draw".
std::string result_words(const GameResult& game, const std::string (&labels)[2]);
// The same with the detail in brackets: "engine2 ran out of time: engine1 wins (no reply
// within 1300 ms)".
std::string result_text(const GameResult& game, const std::string (&labels)[2]);

// Where a record belongs; empty fields are left out.
struct RecordHeading {
    std::string labels[2] = {"engine1", "engine2"};  // the sides in the result's words
    std::string date, event, game_name;
};

// "forbidden point: double three", as a record says why Black lost.
std::string forbidden_text(Forbidden kind);

// `players` names the sides (e.g. "engine1 (quintet 1.1)"). The result is "B+" or "W+" for a
// five, "B+T" or "W+T" when the loser ran out of time, "B+F" or "W+F" for any other fault,
// "0" for a draw; each move's comment is its reply time and the engine's last MESSAGE of the
// turn (and, on a move that lost on a forbidden point, why it is one). RU is the match's rule.
sgf::GameRecord game_record(const GameResult& game, const MatchConfig& config, const std::string (&players)[2],
                            const RecordHeading& heading = {});

}  // namespace quintet::selfplay
