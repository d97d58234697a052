#pragma once
// A rating list from all the results of a tournament at once: the maximum-likelihood fit of
// logistic (Bradley-Terry) ratings to every pair's score, draws counted as half points, the
// ratings' mean fixed at 0. Pure functions over counts.
//
// The interval is +-1.96 standard errors from a sandwich covariance: the fit's curvature
// (each pair's N E (1 - E), E the expected score) on both sides, and between them the spread
// of the results about the fitted scores, game by game, or game pair by game pair when the
// games were played in pairs. So draws, which make results vary less than E (1 - E) says, and
// paired openings, which cancel the colours' bias inside a pair, narrow the interval as they
// narrow a pair's own; for two engines it is the pair's Elo interval to first order. A pair
// whose results all equal their expectation shows no spread; its binomial spread is used.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "match_stats.h"

namespace quintet::selfplay {

struct PairResults {
    int a = 0, b = 0;                 // engines' indices
    GameCounts games;                 // a's wins, draws and losses against b
    std::optional<PairCounts> pairs;  // a's points in each game pair, when paired: then the fit counts these
};

struct Rating {
    bool rated = false;  // in the fitted group
    double elo = 0;      // when rated; otherwise +-infinity (above or below the rated group) or NaN
    double margin = 0;   // 95% margin of the rating against the field's mean (0 when alone)
};

struct RatingList {
    std::vector<Rating> ratings;
    // Covariance of the rated engines' ratings, in Elo squared; 0 for the unrated.
    std::vector<std::vector<double>> covariance;
    int iterations = 0;  // Newton steps taken
};

// Fits the ratings of engines 0 .. engines - 1. A finite fit needs every engine to have
// scored against the others and they against it, through some chain of results: engines
// outside the largest group that meets this are not rated, and are above it (every point
// between them and the group went their way), below it, or apart (no games with it). When no
// two engines meet it (each won every game against those below it, say), none is rated.
RatingList fit_ratings(int engines, const std::vector<PairResults>& results);

// The 95% margin of the difference between two rated engines' ratings.
double difference_margin(const RatingList& list, int a, int b);

}  // namespace quintet::selfplay
