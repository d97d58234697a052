#include "match_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quintet::selfplay {

double elo_of_score(double score) {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    if (score <= 0) return -Infinity;
    if (score >= 1) return Infinity;
    return -400.0 * std::log10(1.0 / score - 1.0);
}

MatchStats match_stats(int wins, int losses, int draws) {
    MatchStats s;
    s.games = wins + losses + draws;
    if (s.games == 0) {
        s.los = 0.5;
        return s;
    }
    const double n = s.games, w = wins, l = losses, d = draws;
    s.score = (w + d / 2) / n;
    s.elo = elo_of_score(s.score);
    // The variance of one game's points about the mean score, and from it the score's
    // normal 95% interval; a bound at 0 or 1 is an infinite Elo.
    const double variance =
        (w * (1 - s.score) * (1 - s.score) + l * s.score * s.score + d * (0.5 - s.score) * (0.5 - s.score)) / n;
    const double margin = 1.96 * std::sqrt(variance / n);
    s.elo_low = elo_of_score(std::clamp(s.score - margin, 0.0, 1.0));
    s.elo_high = elo_of_score(std::clamp(s.score + margin, 0.0, 1.0));
    // With only draws nothing tells the engines apart.
    s.los = wins + losses == 0 ? 0.5 : 0.5 * (1 + std::erf((w - l) / std::sqrt(2 * (w + l))));
    return s;
}

std::array<int, 5> pentanomial(const std::vector<int>& half_points) {
    std::array<int, 5> pairs{};
    for (size_t i = 0; i + 1 < half_points.size(); i += 2)
        ++pairs[static_cast<size_t>(half_points[i] + half_points[i + 1])];
    return pairs;
}

std::string elo_text(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", elo);
    // A rounded zero reads as 0.0 whatever its sign.
    return std::string(text) == "-0.0" || std::string(text) == "+0.0" ? "0.0" : text;
}

std::string score_line(const MatchStats& stats) {
    char text[160];
    std::snprintf(text, sizeof text, "score: engine1 %.1f%% elo %s (95%%: %s to %s) los %.1f%% games %d",
                  100 * stats.score, elo_text(stats.elo).c_str(), elo_text(stats.elo_low).c_str(),
                  elo_text(stats.elo_high).c_str(), 100 * stats.los, stats.games);
    return text;
}

std::string pairs_line(const std::array<int, 5>& pairs) {
    int total = 0;
    for (const int p : pairs) total += p;
    return "pairs: " + std::to_string(total) + " scoring 0: " + std::to_string(pairs[0]) +
           " | 0.5: " + std::to_string(pairs[1]) + " | 1: " + std::to_string(pairs[2]) +
           " | 1.5: " + std::to_string(pairs[3]) + " | 2: " + std::to_string(pairs[4]);
}

}  // namespace quintet::selfplay
