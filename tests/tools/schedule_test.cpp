// Which games a format plays: every pair both ways on each round's opening, the gauntlet's
// pairs, shards that split the game pairs without breaking one, and openings that come round
// again turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "schedule.h"

namespace quintet::selfplay {
namespace {

using Pairs = std::vector<std::array<int, 2>>;

// Walks each generated schedule once and checks ids, encounter numbers and turn order against the
// pair list from engine_pairs, so the pair list itself is pinned down first with literal values.
TEST(Schedule, EveryPairPlaysEachRoundsOpeningBothWays) {
    EXPECT_EQ(engine_pairs(Format::RoundRobin, 4), (Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(engine_pairs(Format::Gauntlet, 4), (Pairs{{0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(engine_pairs(Format::Match, 2), (Pairs{{0, 1}}));

    struct Case {
        Format format;
        int engines, games;
    };
    // The games figure is per pair. The gauntlet's 2 pairs at 5 games give 10 games: two full
    // rounds, then a third in which each encounter has a single game. The one-game match has no
    // second game to compare.
    for (const Case& c : {Case{Format::RoundRobin, 4, 6}, Case{Format::Gauntlet, 3, 5}, Case{Format::Match, 2, 1}}) {
        SCOPED_TRACE(std::string(format_name(c.format)) + " of " + std::to_string(c.engines));
        const std::vector<ScheduledGame> games = make_schedule(c.format, c.engines, c.games);
        const Pairs pairs = engine_pairs(c.format, c.engines);
        ASSERT_EQ(games.size(), pairs.size() * static_cast<size_t>(c.games));
        for (size_t i = 0; i < games.size(); ++i) {
            const ScheduledGame& g = games[i];
            // Ids must equal the position in the list. The encounter check below works the same
            // way: in the gauntlet, round 2 and pair {0, 2} (index 1) give 2 * 2 + 1 = 5.
            EXPECT_EQ(g.id, static_cast<int>(i));
            // Encounters are numbered round by round, a pair after another.
            EXPECT_EQ(g.encounter, g.round * static_cast<int>(pairs.size()) +
                                       static_cast<int>(std::find(pairs.begin(), pairs.end(),
                                                                  std::array<int, 2>{g.engines[0], g.engines[1]}) -
                                                        pairs.begin()));
            // The two games of an encounter: the same engines, each moving first once.
            if (i > 0 && games[i - 1].encounter == g.encounter) {
                EXPECT_EQ(games[i - 1].first, 0);
                EXPECT_EQ(g.first, 1);
                EXPECT_EQ(games[i - 1].engines[1], g.engines[1]);
            }
        }
        // Together with the total checked above, an exact count for each pair leaves no room for a
        // game between engines outside the pair list.
        for (const auto& p : pairs) {
            const auto played = std::count_if(games.begin(), games.end(), [&](const ScheduledGame& g) {
                return g.engines[0] == p[0] && g.engines[1] == p[1];
            });
            EXPECT_EQ(played, c.games);
        }
    }
}

TEST(Schedule, ShardsSplitTheGamePairsWithoutBreakingOne) {
    // 3 pairs at 7 games make 21 games in 12 encounters, the last 3 of them holding one game. With
    // 40 shards some must therefore come out empty.
    const std::vector<ScheduledGame> all = make_schedule(Format::RoundRobin, 3, 7);
    for (const int shards : {1, 2, 3, 5, 40}) {
        SCOPED_TRACE(shards);
        // A multiset, so that a game dealt to two shards is counted twice instead of vanishing.
        std::multiset<int> ids;
        for (int k = 1; k <= shards; ++k) {
            std::set<int> encounters;
            for (const ScheduledGame& g : shard_of(all, k, shards)) {
                ids.insert(g.id);
                encounters.insert(g.encounter);
            }
            // ids grows from shard to shard, so this has to run after each one: if an encounter's
            // other game were left for a later shard, its count would still be 0 here.
            for (const ScheduledGame& g : all)
                if (encounters.count(g.encounter) > 0) EXPECT_EQ(ids.count(g.id), 1u) << "game " << g.id;
        }
        EXPECT_EQ(ids.size(), all.size());
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), all.size());
    }
}

TEST(Schedule, OpeningsComeRoundAgainTurnedAndInTheOrderOfTheSeed) {
    // Two openings: the first has four distinct images, the second one.
    const std::vector<std::vector<int>> images = {{0, 1, 2, 3}, {0}};
    const std::vector<int> order = {0, 1};
    // The openings alternate, and the symmetry moves on once both have been used: round 6 is
    // opening 6 % 2 = 0 with image 6 / 2 = 3, and round 8 wraps to image 4 % 4 = 0. The second
    // opening has one image, so it stays at 0.
    const std::pair<int, int> uses[] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 2}, {1, 0}, {0, 3}, {1, 0}, {0, 0}};
    for (int round = 0; round < 9; ++round) {
        const OpeningUse use = opening_use(round, order, images);
        EXPECT_EQ(std::make_pair(use.opening, use.symmetry), uses[round]) << "round " << round;
    }

    EXPECT_EQ(openings_order(5, false, 9), (std::vector<int>{0, 1, 2, 3, 4}));
    // Sorting back to 0..49 shows that the shuffle drops and repeats nothing. The same seed must
    // give the same order again, and another seed a different one.
    const std::vector<int> shuffled = openings_order(50, true, 9);
    std::vector<int> sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, openings_order(50, false, 9));
    EXPECT_NE(shuffled, sorted);
    EXPECT_EQ(openings_order(50, true, 9), shuffled);
    EXPECT_NE(openings_order(50, true, 10), shuffled);
}

}  // namespace
}  // namespace quintet::selfplay
