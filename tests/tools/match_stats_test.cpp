// The match statistics against values computed independently of this code (by recomputing
// from the expanded list of single results, and the likelihood ratios by a direct numerical
// maximisation), the stopping points of the sequential test, and the text people read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "match_stats.h"

namespace quintet::selfplay {
namespace {

// The expected Elo of a score of exactly 1, and of an upper bound that reaches it, since the odds
// s / (1 - s) have no finite value there.
constexpr double Inf = std::numeric_limits<double>::infinity();

// The vectors have four significant digits: equal within half a unit of the fourth.
void expect_close(double actual, double expected, const char* what) {
    // Infinity needs its own branch: the tolerance below would become infinite and let a finite
    // actual value pass, while infinity minus infinity is NaN and would fail a correct one.
    // Equality also checks the sign.
    if (std::isinf(expected)) {
        EXPECT_EQ(actual, expected) << what;
    } else {
        // The tolerance is relative, so an expected 38.76 allows about 0.039 either way. The 1e-9
        // keeps an expected 0, such as the Elo of an even score, from demanding exact equality.
        EXPECT_NEAR(actual, expected, 1e-3 * std::abs(expected) + 1e-9) << what;
    }
}

// One row of expected values. The tables fill it by position, so reordering these fields silently
// changes what each number is compared with.
struct Vector {
    const char* name;
    double score, variance, se, elo, elo_low, elo_high, los, nelo, nelo_margin;
    double llr_5, llr_50;  // exact, for logistic bounds (0, 5) and (0, 50)
};

// Shared by the game and the pair tests. The likelihood ratios come in as arguments because
// sprt_llr takes the counts themselves, whose type differs between the two, and not the Estimate.
void expect_vector(const Estimate& e, const Vector& v, double llr_5, double llr_50) {
    expect_close(e.score, v.score, "score");
    expect_close(e.variance, v.variance, "variance");
    expect_close(e.se, v.se, "standard error");
    expect_close(e.elo, v.elo, "elo");
    expect_close(e.elo_low, v.elo_low, "elo low");
    expect_close(e.elo_high, v.elo_high, "elo high");
    // A row's 0.99999 stands for nearly certain. The relative tolerance would accept 0.9990 for
    // it, so such rows are held to a floor instead.
    if (v.los > 0.9999) {
        EXPECT_GT(e.los, 0.9999);
    } else {
        expect_close(e.los, v.los, "los");
    }
    // Fatal, because the next line dereferences the optional. It returns from this helper only, so
    // the caller still goes on to its next row.
    ASSERT_TRUE(e.nelo.has_value());
    expect_close(*e.nelo, v.nelo, "nelo");
    expect_close(e.nelo_margin, v.nelo_margin, "nelo margin");
    expect_close(llr_5, v.llr_5, "llr (0, 5)");
    expect_close(llr_50, v.llr_50, "llr (0, 50)");
}

// T2 by hand: 130 wins, 40 draws and 100 losses score (130 + 20) / 270 = 0.5556. The mean square
// is (130 + 40 / 4) / 270 = 0.5185, which leaves a variance of 0.2099, a standard error of
// sqrt(0.2099 / 270) = 0.02788 and an Elo of 400 log10(0.5556 / 0.4444) = 38.76.
TEST(MatchStats, GamesCountedAsWinsDrawsAndLosses) {
    struct Case {
        GameCounts counts;
        Vector v;
    };
    // LOS in the form of the decisive games, Phi((W - L) / sqrt(W + L)).
    const Case cases[] = {
        {{512, 64, 504},
         {"T1 near-even", 0.5037, 0.2352, 0.01476, 2.574, -17.54, 22.70, 0.5991, 2.653, 20.72, 0.003504, -10.62}},
        {{130, 40, 100}, {"T2", 0.5556, 0.2099, 0.02788, 38.76, 0.6329, 77.85, 0.9760, 42.13, 41.44, 0.4741, 1.798}},
        {{90, 6, 24},
         {"T3 lopsided", 0.7750, 0.1619, 0.03673, 214.8, 149.7, 297.3, 0.99999, 237.5, 62.16, 0.9869, 8.714}},
        {{40, 200, 30},
         {"T4 drawish", 0.5185, 0.0645, 0.01545, 12.87, -8.179, 34.02, 0.8840, 25.34, 41.44, 0.4482, -4.919}},
        {{7, 2, 3}, {"T5 tiny", 0.6667, 0.1806, 0.1227, 120.4, -51.62, 395.8, 0.8970, 136.3, 196.6, 0.06763, 0.5450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.name);
        const Estimate e = estimate(c.counts);
        EXPECT_FALSE(e.paired);
        EXPECT_EQ(e.observations, c.counts.wins + c.counts.draws + c.counts.losses);
        EXPECT_EQ(e.games, e.observations);
        EXPECT_FALSE(e.alike);
        expect_vector(e, c.v, sprt_llr(c.counts, 0, 5), sprt_llr(c.counts, 0, 50));
    }
}

// Index k of the counts is a pair worth k/2 points, a score of k/4 per game. P5: 22 pairs give (1
// + 20 + 6 + 24) / 88 = 0.5795. The variance is that of a pair's mean score, so the normalised Elo
// divides by sqrt(2 * variance) to stay on the scale of single games: 0.0795 / 0.4572 * 800 / ln
// 10 is about 60.46.
TEST(MatchStats, PairsCountedByEngine1sPointsInThem) {
    struct Case {
        PairCounts counts;
        Vector v;
    };
    // LOS from the pairs' standard error, Phi((s - 1/2) / SE).
    const Case cases[] = {
        {{40, 10, 420, 12, 45},
         {"P1 near-even", 0.5057, 0.04290, 0.009022, 3.956, -8.334, 16.26, 0.7360, 6.752, 20.98, 0.1851, -23.14}},
        {{20, 8, 200, 15, 45},
         {"P2", 0.5495, 0.05897, 0.01431, 34.49, 14.90, 54.31, 0.9997, 50.06, 28.37, 1.552, 4.713}},
        {{2, 3, 40, 10, 65},
         {"P3 lopsided", 0.7771, 0.06958, 0.02408, 216.9, 172.7, 268.5, 0.99999, 258.1, 43.96, 1.612, 14.88}},
        {{5, 30, 100, 40, 8},
         {"P4 drawish", 0.5219, 0.04119, 0.01500, 15.20, -5.244, 35.75, 0.9274, 26.46, 35.59, 0.5779, -4.190}},
        {{3, 1, 10, 2, 6},
         {"P5 tiny", 0.5795, 0.1045, 0.06891, 55.75, -38.74, 159.4, 0.8758, 60.46, 102.7, 0.1081, 0.6318}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.name);
        const Estimate e = estimate(c.counts);
        int64_t pairs = 0;
        for (const int64_t n : c.counts) pairs += n;
        EXPECT_TRUE(e.paired);
        EXPECT_EQ(e.observations, pairs);
        // The pair is the unit of observation, though each holds two games.
        EXPECT_EQ(e.games, 2 * pairs);
        expect_vector(e, c.v, sprt_llr(c.counts, 0, 5), sprt_llr(c.counts, 0, 50));
    }
}

// With no spread the normal interval would shrink to a point. The expected bounds instead ask how
// large a share of other results could have stayed unseen: 0.05^(1/n) is the smallest share for
// the one seen. For 20 wins that is 0.861, an Elo of +316.6. For 100 draws it is 0.9705, and the
// rest as wins gives a score of 0.5148, or +10.26.
TEST(MatchStats, ResultsAllAlikeGiveTheIntervalThatHoldsForAnyDistribution) {
    struct Case {
        const char* name;
        // Built in the table, since both kinds of counts yield the same type. The counts are
        // repeated beside it for sprt_llr, and the kind not in use stays empty.
        Estimate e;
        GameCounts games;  // for the likelihood ratios, when not paired
        PairCounts pairs;
        double score, elo, elo_low, elo_high, los, llr_5, llr_50;
    };
    const Case cases[] = {
        {"E1 20 wins", estimate(GameCounts{20, 0, 0}), {20, 0, 0}, {}, 1, Inf, 316.6, Inf, 0.99999, 0.2858, 2.672},
        {"E2 100 draws", estimate(GameCounts{0, 100, 0}), {0, 100, 0}, {}, 0.5, 0, -10.26, 10.26, 0.5, -1.442, -15.41},
        {"E3 one win", estimate(GameCounts{1, 0, 0}), {1, 0, 0}, {}, 1, Inf, -511.5, Inf, 0.8413, 0.01429, 0.1336},
        {"E4 50 pairs of 1",
         estimate(PairCounts{0, 0, 50, 0, 0}),
         {},
         {0, 0, 50, 0, 0},
         0.5,
         0,
         -20.23,
         20.23,
         0.5,
         -0.7176,
         -7.703},
        {"E5 25 pairs of 2",
         estimate(PairCounts{0, 0, 0, 0, 25}),
         {},
         {0, 0, 0, 0, 25},
         1,
         Inf,
         358.1,
         Inf,
         1,
         0.3572,
         3.340},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.e.alike);
        EXPECT_EQ(c.e.se, 0);
        expect_close(c.e.score, c.score, "score");
        expect_close(c.e.elo, c.elo, "elo");
        expect_close(c.e.elo_low, c.elo_low, "elo low");
        expect_close(c.e.elo_high, c.elo_high, "elo high");
        // A row's plain 1 goes to the ordinary comparison; only the 0.99999 rows take the floor.
        if (c.los > 0.9999 && c.los < 1) {
            EXPECT_GT(c.e.los, 0.9999);
        } else {
            expect_close(c.e.los, c.los, "los");
        }
        // No spread: the normalised Elo has nothing to divide by.
        EXPECT_FALSE(c.e.nelo.has_value());
        // The overload has to follow the kind of estimate: the other counts are empty and would
        // give a ratio of 0.
        const double llr_5 = c.e.paired ? sprt_llr(c.pairs, 0, 5) : sprt_llr(c.games, 0, 5);
        const double llr_50 = c.e.paired ? sprt_llr(c.pairs, 0, 50) : sprt_llr(c.games, 0, 50);
        expect_close(llr_5, c.llr_5, "llr (0, 5)");
        expect_close(llr_50, c.llr_50, "llr (0, 50)");
    }
    // Without results the ratio favours neither hypothesis, so a test starts between its bounds.
    EXPECT_EQ(sprt_llr(GameCounts{}, 0, 5), 0);
    EXPECT_EQ(sprt_llr(PairCounts{}, 0, 5), 0);
}

TEST(MatchStats, TheTestStopsWhereTheRatioCrossesABound) {
    const SprtBounds bounds = sprt_bounds(0.05, 0.05);
    EXPECT_NEAR(bounds.lower, -2.944439, 1e-6);
    EXPECT_NEAR(bounds.upper, 2.944439, 1e-6);
    // Unequal error rates show which argument goes where: the lower bound is ln(b / (1 - a)) and
    // the upper ln((1 - b) / a). With 0.05 twice, swapped arguments would go unnoticed.
    const SprtBounds uneven = sprt_bounds(0.01, 0.1);
    EXPECT_NEAR(uneven.lower, std::log(0.1 / 0.99), 1e-12);
    EXPECT_NEAR(uneven.upper, std::log(0.9 / 0.01), 1e-12);

    // A clean sweep or nothing but draws, game by game or pair by pair: the count at which the
    // ratio first reaches a bound.
    struct Case {
        const char* name;
        double elo1;
        bool paired;
        int outcome;   // index into the counts: a win 2 or a draw 1, a pair 4 (two wins) or 2
        // Identical results each add the same amount. A win under (0, 50) adds 0.1336, so 22 wins
        // give 2.939, just short of 2.944, and 23 give 3.073. A draw adds -0.1541, so the lower
        // bound falls at 20.
        int64_t stop;  // the first count at a bound
        bool accepts_h1;
    };
    const Case cases[] = {
        {"wins, (0, 50)", 50, false, 2, 23, true},       {"wins, (0, 5)", 5, false, 2, 207, true},
        {"draws, (0, 50)", 50, false, 1, 20, false},     {"draws, (0, 5)", 5, false, 1, 204, false},
        {"pairs of 2, (0, 50)", 50, true, 4, 23, true},  {"pairs of 2, (0, 5)", 5, true, 4, 207, true},
        {"pairs of 1, (0, 50)", 50, true, 2, 20, false}, {"pairs of 1, (0, 5)", 5, true, 2, 204, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto llr = [&](int64_t n) {
            if (c.paired) {
                PairCounts p{};
                p[static_cast<size_t>(c.outcome)] = n;
                return sprt_llr(p, 0, c.elo1);
            }
            GameCounts g;
            (c.outcome == 2 ? g.wins : g.draws) = n;
            return sprt_llr(g, 0, c.elo1);
        };
        // Checking the count before as well pins the stop exactly; a ratio that grew too fast
        // would pass the check at the stop alone.
        const double before = llr(c.stop - 1), at = llr(c.stop);
        EXPECT_GT(before, bounds.lower);
        EXPECT_LT(before, bounds.upper);
        if (c.accepts_h1) {
            EXPECT_GE(at, bounds.upper);
        } else {
            EXPECT_LE(at, bounds.lower);
        }
    }
}

// Expected texts cover an interval with both ends finite, with one end infinite and with neither
// finite. For one win and one loss the standard error is 0.354, so the interval would run from
// -0.19 to 1.19 and is shown cut to 0.0% and 100.0%.
TEST(MatchStats, TextNeverShowsAnIntervalThatIsNotThere) {
    struct Case {
        Estimate e;
        const char* estimate;
        const char* spread;
    };
    const Case cases[] = {
        {estimate(GameCounts{15, 0, 5}), "score 75.0% elo +190.8 (95%: +42.1 to +477.3)",
         "los 98.7% nelo +200.6 +- 152.3 (from games)"},
        {estimate(GameCounts{20, 0, 0}),
         "score 100.0% elo +inf (95%: score 86.1% to 100.0%, elo from +316.6, upper bound not known yet)",
         "los 100.0% nelo n/a (from games)"},
        {estimate(GameCounts{0, 0, 20}),
         "score 0.0% elo -inf (95%: score 0.0% to 13.9%, elo up to -316.6, lower bound not known yet)",
         "los 0.0% nelo n/a (from games)"},
        {estimate(GameCounts{0, 100, 0}), "score 50.0% elo 0.0 (95%: -10.3 to +10.3)",
         "los 50.0% nelo n/a (from games)"},
        // One win and one loss: the normal interval runs past both ends.
        {estimate(GameCounts{1, 0, 1}), "score 50.0% elo 0.0 (95%: score 0.0% to 100.0%, elo bounds not known yet)",
         "los 50.0% nelo 0.0 +- 481.5 (from games)"},
        {estimate(PairCounts{}), "no pair finished yet", "los 50.0% nelo n/a (from pairs)"},
        {estimate(GameCounts{}), "no game finished yet", "los 50.0% nelo n/a (from games)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.estimate);
        EXPECT_EQ(estimate_text(c.e), c.estimate);
        EXPECT_EQ(spread_text(c.e), c.spread);
    }
    // The leading 5 is the number of pairs, 1 + 1 + 2 + 0 + 1, not of games or points; an empty
    // class is still printed.
    EXPECT_EQ(pairs_text(PairCounts{1, 1, 2, 0, 1}), "pairs: 5 scoring 0: 1 | 0.5: 1 | 1: 2 | 1.5: 0 | 2: 1");
}

}  // namespace
}  // namespace quintet::selfplay
