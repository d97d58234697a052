#include "match_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace quintet::selfplay {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NeloScale = 800 / 2.302585092994046;  // 800 / ln 10: nElo equals Elo for even, drawless games
constexpr double EmptyCount = 0.001;                   // what an empty count weighs in the test

double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Mean, spread and interval of observations with values `values` (ascending) seen `counts` times.
Estimate from_counts(std::span<const int64_t> counts, std::span<const double> values) {
    Estimate e;
    int64_t n = 0;
    double sum = 0;
    for (size_t j = 0; j < counts.size(); ++j) {
        n += counts[j];
        sum += static_cast<double>(counts[j]) * values[j];
    }
    e.observations = n;
    if (n == 0) {
        e.score_low = 0;
        e.score_high = 1;
        e.elo_low = -Infinity;
        e.elo_high = Infinity;
        return e;
    }
    const double total = static_cast<double>(n);
    e.score = sum / total;
    int distinct = 0;
    double common = 0;
    for (size_t j = 0; j < counts.size(); ++j) {
        if (counts[j] == 0) continue;
        ++distinct;
        common = values[j];
        const double d = values[j] - e.score;
        e.variance += static_cast<double>(counts[j]) * d * d;
    }
    e.variance /= total;
    e.se = std::sqrt(e.variance / total);
    e.alike = distinct == 1;
    if (e.alike) {
        // n results all equal to c have a chance below 5% for any mean score farther from c
        // than this, whatever the distribution of a result on [0, 1].
        e.variance = 0;
        e.se = 0;
        e.score = common;
        const double h = std::max(common, 1 - common) * (1 - std::pow(0.05, 1 / total));
        e.score_low = std::max(0.0, common - h);
        e.score_high = std::min(1.0, common + h);
    } else {
        e.score_low = std::max(0.0, e.score - Z95 * e.se);
        e.score_high = std::min(1.0, e.score + Z95 * e.se);
    }
    e.elo = elo_of_score(e.score);
    e.elo_low = elo_of_score(e.score_low);
    e.elo_high = elo_of_score(e.score_high);
    return e;
}

void add_nelo(Estimate& e, double spread_a_game) {
    if (spread_a_game <= 0) return;
    e.nelo = NeloScale * (e.score - 0.5) / spread_a_game;
    e.nelo_margin = Z95 * NeloScale / std::sqrt(static_cast<double>(e.games));
}

constexpr double GameValues[3] = {0, 0.5, 1};              // loss, draw, win
constexpr double PairValues[5] = {0, 0.25, 0.5, 0.75, 1};  // a pair's points / 2

// The theta of the distribution closest to p (in likelihood) with mean s: f(theta) =
// sum p_j (a_j - s) / (1 + theta (a_j - s)) falls from +inf to -inf on (-1/(1 - s), 1/s).
double mean_constrained_theta(std::span<const double> p, std::span<const double> values, double s) {
    double lo = -1 / (1 - s), hi = 1 / s;
    double mid = 0;
    for (int i = 0; i < 200 && hi - lo >= 1e-15; ++i) {
        mid = lo + (hi - lo) / 2;
        double f = 0;
        for (size_t j = 0; j < p.size(); ++j) f += p[j] * (values[j] - s) / (1 + mid * (values[j] - s));
        if (f > 0) lo = mid;
        else hi = mid;
    }
    return mid;
}

}  // namespace

double elo_of_score(double score) {
    if (score <= 0) return -Infinity;
    if (score >= 1) return Infinity;
    return 400 * std::log10(score / (1 - score));
}

double score_of_elo(double elo) { return 1 / (1 + std::pow(10.0, -elo / 400)); }

Estimate estimate(const GameCounts& c) {
    const int64_t counts[3] = {c.losses, c.draws, c.wins};
    Estimate e = from_counts(counts, GameValues);
    e.games = e.observations;
    // Only the decisive games tell the engines apart: given W + L, W is binomial with mean
    // (W + L) / 2 when they are equal.
    const int64_t decisive = c.wins + c.losses;
    e.los = decisive == 0
                ? 0.5
                : normal_cdf(static_cast<double>(c.wins - c.losses) / std::sqrt(static_cast<double>(decisive)));
    add_nelo(e, std::sqrt(e.variance));
    return e;
}

Estimate estimate(const PairCounts& c) {
    Estimate e = from_counts(c, PairValues);
    e.paired = true;
    e.games = 2 * e.observations;
    if (e.observations == 0) return e;
    if (e.se > 0) e.los = normal_cdf((e.score - 0.5) / e.se);
    else e.los = e.score > 0.5 ? 1 : e.score < 0.5 ? 0 : 0.5;
    // A pair's value is the mean of two games: a game's spread is sqrt(2) times the pair's.
    add_nelo(e, std::sqrt(2 * e.variance));
    return e;
}

SprtBounds sprt_bounds(double alpha, double beta) {
    return SprtBounds{std::log(beta / (1 - alpha)), std::log((1 - beta) / alpha)};
}

double exact_llr(std::span<const int64_t> counts, std::span<const double> values, double s0, double s1) {
    bool any = false;
    std::vector<double> n(counts.size()), p(counts.size());
    double total = 0;
    for (size_t j = 0; j < counts.size(); ++j) {
        any = any || counts[j] > 0;
        n[j] = counts[j] > 0 ? static_cast<double>(counts[j]) : EmptyCount;
        total += n[j];
    }
    if (!any) return 0;
    for (size_t j = 0; j < n.size(); ++j) p[j] = n[j] / total;
    const double theta0 = mean_constrained_theta(p, values, s0);
    const double theta1 = mean_constrained_theta(p, values, s1);
    double llr = 0;
    for (size_t j = 0; j < n.size(); ++j)
        llr += n[j] * (std::log1p(theta0 * (values[j] - s0)) - std::log1p(theta1 * (values[j] - s1)));
    return llr;
}

double sprt_llr(const GameCounts& c, double elo0, double elo1) {
    const int64_t counts[3] = {c.losses, c.draws, c.wins};
    return exact_llr(counts, GameValues, score_of_elo(elo0), score_of_elo(elo1));
}

double sprt_llr(const PairCounts& c, double elo0, double elo1) {
    return exact_llr(c, PairValues, score_of_elo(elo0), score_of_elo(elo1));
}

std::string elo_text(double elo) {
    if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", elo);
    // A rounded zero reads as 0.0 whatever its sign.
    return std::string(text) == "-0.0" || std::string(text) == "+0.0" ? "0.0" : text;
}

std::string estimate_text(const Estimate& e) {
    if (e.observations == 0) return e.paired ? "no pair finished yet" : "no game finished yet";
    char text[200];
    const bool low_known = !std::isinf(e.elo_low), high_known = !std::isinf(e.elo_high);
    if (low_known && high_known) {
        std::snprintf(text, sizeof text, "score %.1f%% elo %s (95%%: %s to %s)", 100 * e.score, elo_text(e.elo).c_str(),
                      elo_text(e.elo_low).c_str(), elo_text(e.elo_high).c_str());
        return text;
    }
    // The score interval reaches 0 or 1, where the Elo scale has no end.
    std::string known = !low_known && !high_known ? "elo bounds not known yet"
                        : low_known               ? "elo from " + elo_text(e.elo_low) + ", upper bound not known yet"
                                                  : "elo up to " + elo_text(e.elo_high) + ", lower bound not known yet";
    std::snprintf(text, sizeof text, "score %.1f%% elo %s (95%%: score %.1f%% to %.1f%%, %s)", 100 * e.score,
                  elo_text(e.elo).c_str(), 100 * e.score_low, 100 * e.score_high, known.c_str());
    return text;
}

std::string spread_text(const Estimate& e) {
    char text[120];
    const char* from = e.paired ? "from pairs" : "from games";
    if (e.nelo) {
        std::snprintf(text, sizeof text, "los %.1f%% nelo %s +- %.1f (%s)", 100 * e.los, elo_text(*e.nelo).c_str(),
                      e.nelo_margin, from);
    } else {
        std::snprintf(text, sizeof text, "los %.1f%% nelo n/a (%s)", 100 * e.los, from);
    }
    return text;
}

std::string pairs_text(const PairCounts& pairs) {
    int64_t total = 0;
    for (const int64_t p : pairs) total += p;
    return "pairs: " + std::to_string(total) + " scoring 0: " + std::to_string(pairs[0]) +
           " | 0.5: " + std::to_string(pairs[1]) + " | 1: " + std::to_string(pairs[2]) +
           " | 1.5: " + std::to_string(pairs[3]) + " | 2: " + std::to_string(pairs[4]);
}

}  // namespace quintet::selfplay
