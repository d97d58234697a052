#pragma once
// Which games a tournament plays, in which order, and on which openings: a format is only
// this. Every game has an id in the whole schedule, so that shards played on other machines
// fit back together by id.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quintet::selfplay {

enum class Format {
    Match,       // two engines
    RoundRobin,  // every engine against every other
    Gauntlet,    // the first engine against each of the others
};

const char* format_name(Format format);  // "match", "round-robin", "gauntlet"

struct ScheduledGame {
    int id = 0;               // from 0, in the order of the whole schedule
    int encounter = 0;        // the game pair it belongs to: one opening, the colours swapped
    int round = 0;            // every engine pair plays its round-th opening in round `round`
    int engines[2] = {0, 1};  // the engines, the pair's lower index first
    int first = 0;            // 0 or 1: the one of `engines` that moves first after the opening
};

// The engine pairs a format plays, in the order each round plays them.
std::vector<std::array<int, 2>> engine_pairs(Format format, int engines);

// `games_per_pair` games for every engine pair, in rounds of one game pair each: in each
// round every pair plays the round's opening both ways (the lower index first, then the
// other), so that the rounds give every pair the same openings. An odd count ends with a
// round of one game.
std::vector<ScheduledGame> make_schedule(Format format, int engines, int games_per_pair);

// This shard's part: the encounters whose number leaves `shard` - 1 over `shards`, both
// games of a pair always in the same shard.
std::vector<ScheduledGame> shard_of(const std::vector<ScheduledGame>& schedule, int shard, int shards);

// Which opening a round plays, and how it is turned: round r takes the r-th opening of
// `order` (a permutation of the openings, or file order), and each time the openings come
// round again the next image of it under the board's symmetries that differs from those
// played before. `images` holds, for every opening, its distinct symmetries.
struct OpeningUse {
    int opening = 0;   // index in the openings
    int symmetry = 0;  // see openings.h
};
OpeningUse opening_use(int round, const std::vector<int>& order, const std::vector<std::vector<int>>& images);

// The openings in file order (0, 1, ...), or shuffled by a generator seeded with `seed`
// (the same on every machine and standard library).
std::vector<int> openings_order(int count, bool shuffle, uint64_t seed);

}  // namespace quintet::selfplay
