#pragma once
// The runner's text for people: the line after each game and the summary at the end, for a
// match of two engines (its statistics, the sequential test) and for a tournament (a line
// per engine, the cross-table, every pair's statistics and the rating list).
#include <optional>
#include <string>
#include <vector>

#include "rating_fit.h"
#include "schedule.h"
#include "scoreboard.h"

namespace quintet::selfplay {

// Who plays, as the reports name them.
struct Field {
    Format format = Format::Match;
    std::vector<std::string> labels;   // "engine1", or the name given
    std::vector<std::string> players;  // for records: "engine1 (quintet 1.1)", or the name given
    int planned = 0;                   // games in the whole schedule
};

// "game 3/76: engine2 crashed: engine1 wins, moves 31 max_reply_ms 201 (engine2 was killed
// ...) | 2-0-1, 1 pair: score ..."; in a tournament the game's engines follow its number, and
// the counts are their pair's.
std::string game_line(const FinishedGame& game, const Scoreboard& board, const Field& field,
                      const std::optional<SprtTest>& test);

// The rating list of all the board's engines, fitted to every pair's counts (its game pairs'
// when paired), as the summary and the JSON report give it.
RatingList board_ratings(const Scoreboard& board);

// "llr 1.23 (-2.94, 2.94)"
std::string llr_text(const Scoreboard& board, const SprtTest& test);

// The lines after the last game, with the sequential test's `decision` when there is a test.
std::vector<std::string> summary_lines(const Scoreboard& board, const Field& field, const std::optional<SprtTest>& test,
                                       Decision decision);

}  // namespace quintet::selfplay
