#pragma once
// A match's result as numbers, from engine1's point of view: the score with its 95% interval,
// the logistic Elo difference and its interval, the likelihood of superiority, the normalised
// Elo, and the log-likelihood ratio of a sequential test (SPRT) between two Elo differences.
//
// Games played one by one are counted as wins, draws and losses (each game an observation).
// Games played in pairs on one opening, colours swapped, are counted by engine1's points in
// the pair (each pair an observation): the two games of a pair are not independent, because
// the opening favours one colour, so the pair is what varies from one observation to the next.
// Everything is recomputed from the counts.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quintet::selfplay {

inline constexpr double Z95 = 1.959963985;  // two-sided 95% of the normal distribution

struct GameCounts {
    int64_t wins = 0, draws = 0, losses = 0;
};

// Pairs by engine1's points in them: index 0..4 for 0, 1/2, 1, 3/2 and 2 points.
using PairCounts = std::array<int64_t, 5>;

struct Estimate {
    bool paired = false;
    int64_t observations = 0;  // games, or pairs when paired
    int64_t games = 0;
    double score = 0.5;   // engine1's points a game, from 0 to 1
    double variance = 0;  // of one observation's score about `score`
    double se = 0;        // standard error of `score`
    // Every observation alike (all wins, all draws, one game ...): no spread to measure, so
    // the interval is the one that holds for any distribution of results, not the normal one.
    bool alike = false;
    double score_low = 0, score_high = 1;  // the 95% interval, within 0..1
    double elo = 0;                        // infinite at a score of 0 or 1
    double elo_low = 0, elo_high = 0;      // the interval's ends as Elo; infinite at 0 and 1
    double los = 0.5;                      // likelihood that engine1 is the stronger
    std::optional<double> nelo;            // (score - 1/2) over a game's spread, in Elo units
    double nelo_margin = 0;                // its 95% margin
};

// None of the counts may be negative.
Estimate estimate(const GameCounts& counts);
Estimate estimate(const PairCounts& counts);

double elo_of_score(double score);  // 400 log10(s / (1 - s)); +-infinity at 1 and 0
double score_of_elo(double elo);    // 1 / (1 + 10^(-elo / 400))

// The stopping bounds of the test: accept H0 at or below `lower`, H1 at or above `upper`.
struct SprtBounds {
    double lower = 0, upper = 0;
};
SprtBounds sprt_bounds(double alpha, double beta);

// The generalised log-likelihood ratio of H1 (logistic Elo elo1) against H0 (elo0): each
// hypothesis gets the distribution of results that fits the counts best among those of its
// mean score, with every empty count taken as 0.001. 0 with no observation.
double sprt_llr(const GameCounts& counts, double elo0, double elo1);
double sprt_llr(const PairCounts& counts, double elo0, double elo1);

// The same for any results: `values` the outcomes' scores in ascending order, from 0 to 1,
// `counts` how often each came; s0 and s1 the hypotheses' mean scores, within (0, 1).
double exact_llr(std::span<const int64_t> counts, std::span<const double> values, double s0, double s1);

// Text for people. "+190.8", "-42.1", "0.0", "+inf", "-inf".
std::string elo_text(double elo);
// "score 58.3% elo +58.5 (95%: -100.2 to +230.1)"; where an end of the Elo interval is not
// finite, the score interval instead and which Elo bound is not known yet.
std::string estimate_text(const Estimate& e);
// "los 73.2% nelo +12.3 +- 20.7 (from pairs)"; "nelo n/a" without a spread.
std::string spread_text(const Estimate& e);
// "pairs: 10 scoring 0: 0 | 0.5: 1 | 1: 3 | 1.5: 4 | 2: 2"
std::string pairs_text(const PairCounts& pairs);

}  // namespace quintet::selfplay
