/*
 * Translates endings to words and back through one table, and derives from a finished game whether
 * it counts and its slowest reply.
 */
#include "game_result.h"

#include <algorithm>

namespace quintet::selfplay {
namespace {

// Indexed by the enum's value, so the words must stand in the order of Ending's enumerators, one
// for each.
constexpr const char* EndingWords[Endings] = {"five",  "full_board", "time",        "illegal",    "error",
                                              "crash", "no_start",   "interrupted", "draw_after", "forbidden"};

}  // namespace

const char* ending_word(Ending ending) {
    const int i = static_cast<int>(ending);
    return i >= 0 && i < Endings ? EndingWords[i] : "?";
}

bool ending_from_word(const std::string& word, Ending& ending) {
    for (int i = 0; i < Endings; ++i)
        if (word == EndingWords[i]) {
            ending = static_cast<Ending>(i);
            return true;
        }
    return false;
}

// A NoStart game with a winner counts, as a forfeit.
bool has_result(const GameResult& game) {
    return game.ending != Ending::Interrupted && !(game.ending == Ending::NoStart && game.winner < 0);
}

int64_t max_reply_ms(const GameResult& game) {
    return std::max(game.timing[0].max_reply_ms, game.timing[1].max_reply_ms);
}

}  // namespace quintet::selfplay
