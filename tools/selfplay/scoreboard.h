#pragma once
// The running counts of a match or tournament: for every engine pair its wins, draws and
// losses and its game pairs' points, for every engine its results and its clock, and what the
// colours and repeated games say. The only state that finished games and the reports share;
// games may be added in any order (a pair counts once both its games are in), so that the
// counts of merged shards are those of one run.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "match_stats.h"
#include "schedule.h"
#include "selfplay_game.h"

namespace quintet::selfplay {

// A game as the tournament counts it: its place in the schedule, its opening, its result.
struct FinishedGame {
    ScheduledGame task;
    int opening = -1;   // index in the openings file; -1 for a random opening or none
    int symmetry = 0;   // how that opening was turned (openings.h)
    GameResult result;  // side 0 is task.engines[0]
};

struct PairTally {
    std::array<int, 2> engines{};  // from engines[0]'s point of view
    GameCounts games;
    PairCounts pairs{};
    int64_t split_pairs = 0;      // pairs won one each
    int64_t split_by_colour = 0;  // of those, pairs in which one colour won both games
};

struct EngineTally {
    int64_t games = 0, wins = 0, draws = 0, losses = 0;
    int64_t moves = 0, used_ms = 0, max_reply_ms = 0;
    int64_t over_budget = 0;  // replies past the budget, inside the tolerance
    int64_t time_losses = 0;
    int64_t illegal = 0;
    int64_t forfeits[Endings] = {};  // games it lost by a fault, by ending
};

struct Scoreboard {
    bool paired = false;  // games of an encounter share an opening, the colours swapped
    std::vector<PairTally> pairs;
    std::vector<EngineTally> engines;
    int64_t counted = 0;
    int64_t black_wins = 0, white_wins = 0, draws = 0;
    int64_t repeats = 0;  // games with the same stones, in the same order, as another
    int64_t max_reply_ms = 0;
    bool pair_closed = false;  // the last game added finished a game pair

    // The first game in of each encounter: engines[0]'s half points and the winning colour.
    struct Half {
        int points = 0;
        int colour = 0;
    };
    std::map<int, Half> waiting;
    std::set<std::string> seen;
};

Scoreboard make_scoreboard(const std::vector<std::array<int, 2>>& pairs, int engines, bool paired);

// Counts a game that has a result (has_result).
void add_game(Scoreboard& board, const FinishedGame& game);

// The pair of these engines (either order); -1 when they play no pair.
int pair_index(const Scoreboard& board, int a, int b);

// The estimate a pair is judged by: from its game pairs when paired, from its games otherwise.
Estimate pair_estimate(const Scoreboard& board, int pair);

// The sequential test between the two engines of pair 0.
struct SprtTest {
    double elo0 = 0, elo1 = 5;  // logistic Elo: H0 elo = elo0 against H1 elo = elo1
    double alpha = 0.05;        // the chance of accepting H1 when H0 holds
    double beta = 0.05;         // the chance of accepting H0 when H1 holds
};
enum class Decision { None, AcceptH0, AcceptH1 };

double pair_llr(const Scoreboard& board, const SprtTest& test);

// What the test says on the counts (once a pair is complete when paired, when `sequential`;
// otherwise on whatever the counts are, as for merged shards).
Decision decide(const Scoreboard& board, const SprtTest& test, bool sequential = true);

}  // namespace quintet::selfplay
