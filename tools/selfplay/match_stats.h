#pragma once
// A match's result as numbers, from engine1's point of view: the score, the Elo difference
// with its 95% interval, the likelihood of superiority and, for games played in pairs on a
// shared opening, how many pairs scored 0, 1/2, 1, 3/2 and 2.
#include <array>
#include <string>
#include <vector>

namespace quintet::selfplay {

struct MatchStats {
    int games = 0;
    double score = 0;                  // (wins + draws / 2) / games, from 0 to 1
    double elo = 0;                    // -400 log10(1 / score - 1); +-infinity at 1 and 0
    double elo_low = 0, elo_high = 0;  // the 95% interval of the score, through the same formula
    double los = 0;                    // likelihood that engine1 is the stronger, from 0 to 1
};

MatchStats match_stats(int wins, int losses, int draws);

// The Elo of a score; +-infinity at the ends (and outside 0..1).
double elo_of_score(double score);

// Engine1's half-points in each game (0 lost, 1 drawn, 2 won), in played order: games 2k
// and 2k+1 are a pair. The count of pairs by engine1's points, index 0..4 for 0, 1/2, ... 2;
// an unpaired last game is left out.
std::array<int, 5> pentanomial(const std::vector<int>& half_points);

// "+190.8", "-42.1", "inf", "-inf"
std::string elo_text(double elo);

// The two lines the runner prints after its results line, e.g.
// "score: engine1 75.0% elo +190.8 (95%: +42.1 to +477.3) los 98.7% games 20" and, when there
// are pairs, "pairs: 10 scoring 0: 0 | 0.5: 1 | 1: 3 | 1.5: 4 | 2: 2".
std::string score_line(const MatchStats& stats);
std::string pairs_line(const std::array<int, 5>& pairs);

}  // namespace quintet::selfplay
