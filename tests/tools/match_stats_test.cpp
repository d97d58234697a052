// The match statistics against values worked out by hand, and the pairs of games counted by
// engine1's points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "match_stats.h"

namespace quintet::selfplay {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct StatsCase {
    int wins, losses, draws;
    double score, elo, elo_low, elo_high, los;
    const char* line;
};

void expect_elo(double actual, double expected, const char* what) {
    if (std::isinf(expected)) EXPECT_EQ(actual, expected) << what;
    else EXPECT_NEAR(actual, expected, 0.01) << what;
}

TEST(MatchStats, ScoreEloIntervalAndLikelihoodOfSuperiority) {
    // s = (w + d/2)/n, v = (w(1-s)^2 + l s^2 + d(1/2-s)^2)/n, bounds s -+ 1.96 sqrt(v/n):
    // 10-10-0: s = 1/2, v = 1/4, bounds 0.2809 and 0.7191.
    // 15-5-0: s = 3/4, Elo = 400 log10 3, v = 0.1875, bounds 0.5602 and 0.9398; LOS = (1 + erf(10/sqrt 40))/2.
    // 6-2-4: s = 2/3, Elo = 400 log10 2, v = 5/36, bounds 0.4558 and 0.8775; LOS = (1 + erf 1)/2.
    // 0-3-1: s = 1/8, the lower bound is below 0; 5-0-0: s = 1, v = 0.
    const StatsCase cases[] = {
        {10, 10, 0, 0.5, 0, -163.32, 163.32, 0.5,
         "score: engine1 50.0% elo 0.0 (95%: -163.3 to +163.3) los 50.0% games 20"},
        {15, 5, 0, 0.75, 190.85, 42.05, 477.30, 0.98733,
         "score: engine1 75.0% elo +190.8 (95%: +42.1 to +477.3) los 98.7% games 20"},
        {6, 2, 4, 2.0 / 3, 120.41, -30.79, 342.09, 0.92135,
         "score: engine1 66.7% elo +120.4 (95%: -30.8 to +342.1) los 92.1% games 12"},
        {0, 3, 1, 0.125, -338.04, -Inf, -117.42, 0.04163,
         "score: engine1 12.5% elo -338.0 (95%: -inf to -117.4) los 4.2% games 4"},
        {5, 0, 0, 1, Inf, Inf, Inf, 0.98733, "score: engine1 100.0% elo inf (95%: inf to inf) los 98.7% games 5"},
        {0, 0, 4, 0.5, 0, 0, 0, 0.5, "score: engine1 50.0% elo 0.0 (95%: 0.0 to 0.0) los 50.0% games 4"},
    };
    for (const StatsCase& c : cases) {
        SCOPED_TRACE(c.line);
        const MatchStats s = match_stats(c.wins, c.losses, c.draws);
        EXPECT_EQ(s.games, c.wins + c.losses + c.draws);
        EXPECT_NEAR(s.score, c.score, 1e-9);
        expect_elo(s.elo, c.elo, "elo");
        expect_elo(s.elo_low, c.elo_low, "low bound");
        expect_elo(s.elo_high, c.elo_high, "high bound");
        EXPECT_NEAR(s.los, c.los, 1e-5);
        EXPECT_EQ(score_line(s), c.line);
    }
}

TEST(MatchStats, PairsCountedByEngine1sPointsAndALoneLastGameLeftOut) {
    // Half-points per game: pairs (2,2) (2,0) (1,1) (0,1) (0,0), then an unpaired win.
    const std::vector<int> half_points = {2, 2, 2, 0, 1, 1, 0, 1, 0, 0, 2};
    EXPECT_EQ(pentanomial(half_points), (std::array<int, 5>{1, 1, 2, 0, 1}));
    EXPECT_EQ(pairs_line(pentanomial(half_points)), "pairs: 5 scoring 0: 1 | 0.5: 1 | 1: 2 | 1.5: 0 | 2: 1");
    EXPECT_EQ(pentanomial({2}), (std::array<int, 5>{}));
}

}  // namespace
}  // namespace quintet::selfplay
