/*
 * Works out the games of a tournament, splits them into shards and says which opening a round
 * plays. make_schedule lays out rounds over the pairs engine_pairs gives, numbering games and
 * encounters as it goes; shard_of then filters that list without renumbering. opening_use reads
 * the order that openings_order makes. Results depend on the arguments alone, so machines given
 * the same ones agree on ids and openings.
 */
#include "schedule.h"

#include <algorithm>
#include <utility>

namespace quintet::selfplay {
namespace {

// A 64-bit mixer (splitmix64): a permutation that does not depend on the standard library.
uint64_t next_random(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

const char* format_name(Format format) {
    switch (format) {
        case Format::Match: return "match";
        case Format::RoundRobin: return "round-robin";
        case Format::Gauntlet: return "gauntlet";
    }
    return "?";
}

std::vector<std::array<int, 2>> engine_pairs(Format format, int engines) {
    std::vector<std::array<int, 2>> pairs;
    if (format == Format::RoundRobin) {
        for (int a = 0; a < engines; ++a)
            for (int b = a + 1; b < engines; ++b) pairs.push_back({a, b});
    } else {
        for (int b = 1; b < engines; ++b) pairs.push_back({0, b});
    }
    return pairs;
}

std::vector<ScheduledGame> make_schedule(Format format, int engines, int games_per_pair) {
    const std::vector<std::array<int, 2>> pairs = engine_pairs(format, engines);
    std::vector<ScheduledGame> games;
    // Rounded up: 5 games give 3 rounds, of 2, 2 and 1 games.
    const int rounds = (games_per_pair + 1) / 2;
    for (int round = 0; round < rounds; ++round) {
        const int in_round = std::min(2, games_per_pair - 2 * round);
        for (size_t p = 0; p < pairs.size(); ++p) {
            // Numbers run on across rounds: with 3 pairs, pair 1 of round 2 is encounter 7.
            const int encounter = round * static_cast<int>(pairs.size()) + static_cast<int>(p);
            for (int g = 0; g < in_round; ++g) {
                ScheduledGame game;
                game.id = static_cast<int>(games.size());
                game.encounter = encounter;
                game.round = round;
                game.engines[0] = pairs[p][0];
                game.engines[1] = pairs[p][1];
                game.first = g;
                games.push_back(game);
            }
        }
    }
    return games;
}

std::vector<ScheduledGame> shard_of(const std::vector<ScheduledGame>& schedule, int shard, int shards) {
    std::vector<ScheduledGame> part;
    // Shards count from 1, and `shards` must not be 0: shard 1 of 3 takes encounters 0, 3, 6 and
    // so on.
    for (const ScheduledGame& game : schedule)
        if (game.encounter % shards == shard - 1) part.push_back(game);
    return part;
}

OpeningUse opening_use(int round, const std::vector<int>& order, const std::vector<std::vector<int>>& images) {
    OpeningUse use;
    if (order.empty()) return use;
    const int n = static_cast<int>(order.size());
    use.opening = order[static_cast<size_t>(round % n)];
    const std::vector<int>& own = images[static_cast<size_t>(use.opening)];
    // With 50 openings, round 120 meets order[20] for the third time and takes image 2; an opening
    // with a single image repeats it.
    use.symmetry = own.empty() ? 0 : own[static_cast<size_t>((round / n) % static_cast<int>(own.size()))];
    return use;
}

std::vector<int> openings_order(int count, bool shuffle, uint64_t seed) {
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
    if (!shuffle) return order;
    uint64_t state = seed ^ 0x6f70656e696e6773ULL;  // "openings"
    // Fisher-Yates from the end, drawing from next_random because the result of std::shuffle may
    // differ between libraries.
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[next_random(state) % i]);
    return order;
}

}  // namespace quintet::selfplay
