#pragma once
// What the runner tells about a match: the tally of the games handed over so far, the line
// printed after each game, the sequential test's decision, the summary at the end and the
// log's account of a game.
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "match_stats.h"
#include "selfplay_game.h"
#include "selfplay_options.h"

namespace quintet::selfplay {

struct Tally {
    bool paired = false;          // games 2k and 2k + 1 share an opening, the colours swapped
    int planned = 0;              // games the match was to play
    GameCounts games;             // engine1's, every game counted
    PairCounts pairs{};           // engine1's points in each finished pair
    int64_t split_by_colour = 0;  // pairs won one each in which one colour won both games
    int64_t split_pairs = 0;      // pairs won one each
    int64_t repeats = 0;          // games with the same stones, in the same order, as an earlier one
    std::set<std::string> seen;
    int pending_pair = -1;     // the pair whose first game is in, waiting for the second
    int pending_points = 0;    // engine1's half-points in it
    int pending_colour = 0;    // the winning colour in it: +1 Black, -1 White, 0 a draw
    bool pair_closed = false;  // the last game handed over finished a pair
    int64_t black_wins = 0, white_wins = 0;
    int64_t max_reply_ms = 0;
    int64_t late_replies = 0, illegal_replies = 0;
    int64_t forfeits[2][8] = {};  // by engine and ending
};

// Counts a game handed over in game order.
void add_game(Tally& tally, const GameResult& game);

// The estimate the match is judged by: from the pairs when paired, from the games otherwise.
Estimate current_estimate(const Tally& tally);

// The test's log-likelihood ratio on the same counts.
double current_llr(const Tally& tally, const SprtTest& test);

enum class Decision { None, AcceptH0, AcceptH1 };

// The test's decision now: only once a pair is complete when paired.
Decision decide(const Tally& tally, const SprtTest& test);

// "game 3/76: engine2 five moves 31 max_reply_ms 201 | 2-0-1, 1 pair: score 50.0% elo ..."
std::string game_line(const GameResult& game, const Tally& tally, const std::optional<SprtTest>& test);

// The lines after the last game: results, forfeits, score, Elo, pairs, repeats, the test.
std::vector<std::string> summary_lines(const Tally& tally, const std::optional<SprtTest>& test, Decision decision);

// A game's account for the log: who moved first, the opening, every move with its reply
// time, what the engines said besides their moves, the reason, the game's line.
void log_game(std::ostream& log, const GameResult& game, const std::string& line);

}  // namespace quintet::selfplay
