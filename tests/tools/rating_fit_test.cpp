// The joint rating fit against values worked out by hand: a tournament whose results are
// exactly what three ratings predict, two engines whose fit must be their pair's Elo and its
// interval, and engines the results cannot place.
#include <gtest/gtest.h>

#include <cmath>

#include "rating_fit.h"

namespace quintet::selfplay {
namespace {

TEST(RatingFit, ResultsThatThreeRatingsPredictGiveThemBack) {
    // With ratings +d, 0, -d and d = 400 log10 3 = 190.85, the expected scores are 3/4 between
    // neighbours and 9/10 across. A scored 3 of 4 against B, B 3 of 4 against C, A 9 of 10
    // against C: every engine's score is its expected score, so these ratings are the fit.
    const std::vector<PairResults> results = {
        {0, 1, {3, 0, 1}, std::nullopt}, {1, 2, {3, 0, 1}, std::nullopt}, {0, 2, {9, 0, 1}, std::nullopt}};
    const RatingList list = fit_ratings(3, results);
    const double d = 400 * std::log10(3.0);
    for (int e = 0; e < 3; ++e) EXPECT_TRUE(list.ratings[static_cast<size_t>(e)].rated);
    EXPECT_NEAR(list.ratings[0].elo, d, 1e-6);
    EXPECT_NEAR(list.ratings[1].elo, 0, 1e-6);
    EXPECT_NEAR(list.ratings[2].elo, -d, 1e-6);

    // The curvature is the Laplacian of the weights N E (1 - E): 3/4 for AB and BC, 9/10 for
    // AC (in logits squared; one Elo is ln 10 / 400 logits). Without draws, the spread of the
    // results about the fit is the same Laplacian, so the covariance is its pseudo-inverse.
    // The variance of a difference is the triangle's effective resistance, e.g. R_AB =
    // (w_AC + w_BC) / (w_AB w_AC + w_AB w_BC + w_AC w_BC) = 1.65 / 1.9125, and of a rating
    // about the mean (R_AB + R_AC) / 3 - (R_AB + R_BC + R_AC) / 9 for A.
    const double elo = std::log(10.0) / 400, z = 1.959963985;
    const double sum = 0.75 * 0.9 + 0.75 * 0.75 + 0.9 * 0.75;
    const double r_ab = 1.65 / sum, r_bc = 1.65 / sum, r_ac = 1.5 / sum;
    const double all = r_ab + r_bc + r_ac;
    EXPECT_NEAR(difference_margin(list, 0, 1), z * std::sqrt(r_ab) / elo, 1e-6);                  // 316.25
    EXPECT_NEAR(difference_margin(list, 0, 2), z * std::sqrt(r_ac) / elo, 1e-6);                  // 301.53
    EXPECT_NEAR(list.ratings[0].margin, z * std::sqrt((r_ab + r_ac) / 3 - all / 9) / elo, 1e-6);  // 176.97
    EXPECT_NEAR(list.ratings[1].margin, z * std::sqrt((r_ab + r_bc) / 3 - all / 9) / elo, 1e-6);  // 185.33
    EXPECT_NEAR(list.ratings[2].margin, list.ratings[0].margin, 1e-6);
}

TEST(RatingFit, TwoEnginesGetTheirPairsEloAndItsInterval) {
    // The difference is the pair's Elo, 400 log10(s / (1 - s)), and its margin the pair's
    // 95% margin of the score carried to Elo to first order, z SE / (s (1 - s) ln 10 / 400),
    // from the games, or from the game pairs when paired; each rating is half of it.
    struct Case {
        const char* name;
        PairResults results;
        double elo, margin;
    };
    const Case cases[] = {
        // 40-200-30: s = 0.5185, SE = 0.01545.
        {"drawish games", {0, 1, {40, 200, 30}, std::nullopt}, 12.8739, 21.0742},
        // Pairs 40-10-420-12-45 (1054 games, read as W-D-L below): s = 0.5057, SE = 0.009022.
        {"game pairs", {0, 1, {522, 22, 510}, PairCounts{40, 10, 420, 12, 45}}, 3.9558, 12.2893},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RatingList list = fit_ratings(2, {c.results});
        EXPECT_NEAR(list.ratings[0].elo - list.ratings[1].elo, c.elo, 1e-3);
        EXPECT_NEAR(list.ratings[0].elo + list.ratings[1].elo, 0, 1e-9);
        EXPECT_NEAR(difference_margin(list, 0, 1), c.margin, 1e-3);
        EXPECT_NEAR(list.ratings[0].margin, c.margin / 2, 1e-3);
    }
}

TEST(RatingFit, EnginesTheResultsCannotPlaceAreNotRated) {
    // D lost every game, to everyone; E played no one. The rest are fitted among themselves,
    // as if D and E were not there.
    const std::vector<PairResults> with = {{0, 1, {3, 0, 1}, std::nullopt}, {1, 2, {3, 0, 1}, std::nullopt},
                                           {0, 2, {9, 0, 1}, std::nullopt}, {0, 3, {4, 0, 0}, std::nullopt},
                                           {1, 3, {4, 0, 0}, std::nullopt}, {2, 3, {2, 0, 0}, std::nullopt}};
    const RatingList list = fit_ratings(5, with);
    EXPECT_FALSE(list.ratings[3].rated);
    EXPECT_EQ(list.ratings[3].elo, -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(list.ratings[4].rated);
    EXPECT_TRUE(std::isnan(list.ratings[4].elo));
    const RatingList alone = fit_ratings(3, {with[0], with[1], with[2]});
    for (size_t e = 0; e < 3; ++e) {
        EXPECT_TRUE(list.ratings[e].rated);
        EXPECT_NEAR(list.ratings[e].elo, alone.ratings[e].elo, 1e-6);
        EXPECT_NEAR(list.ratings[e].margin, alone.ratings[e].margin, 1e-6);
    }
    // An engine that won every game is above the rest, however lopsided.
    const RatingList sweep = fit_ratings(
        3, {{0, 1, {5, 0, 0}, std::nullopt}, {0, 2, {5, 0, 0}, std::nullopt}, {1, 2, {2, 1, 2}, std::nullopt}});
    EXPECT_EQ(sweep.ratings[0].elo, std::numeric_limits<double>::infinity());
    EXPECT_NEAR(sweep.ratings[1].elo, 0, 1e-9);
    EXPECT_NEAR(sweep.ratings[2].elo, 0, 1e-9);
    // Each engine won every game against those below it: no two can be rated together.
    const RatingList order = fit_ratings(
        3, {{0, 1, {5, 0, 0}, std::nullopt}, {0, 2, {5, 0, 0}, std::nullopt}, {1, 2, {5, 0, 0}, std::nullopt}});
    for (const Rating& r : order.ratings) EXPECT_FALSE(r.rated);
}

}  // namespace
}  // namespace quintet::selfplay
