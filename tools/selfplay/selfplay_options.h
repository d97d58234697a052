#pragma once
// The runner's command line: a match between two engines, a tournament of more, or the making
// of an openings file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_entry.h"
#include "schedule.h"
#include "scoreboard.h"
#include "selfplay_game.h"

namespace quintet::selfplay {

// How the openings are made by --make-openings.
struct OpeningsRequest {
    int count = 0;    // 0: play a match instead
    int stones = 4;   // stones in each opening
    int spread = 2;   // stones within this many points of the centre on each axis
    int depth = 5;    // of the search that scores an opening
    int bound = 100;  // the largest score, for either side, of an opening kept
};

struct Options {
    MatchConfig config;                // size, tolerance, rule, adjudication; wake_fd filled by the runner
    std::vector<EngineEntry> engines;  // labelled; their folders filled by the runner
    Format format = Format::Match;
    int games = 0;  // for each pair of engines; 0: the default, twice the openings (or 2)
    std::string openings_path;
    int opening_moves = 0;  // random openings of this many stones, drawn for each round
    bool empty_board = false;
    bool shuffle = false;  // the openings in a random order drawn from the seed
    uint64_t seed = 1;
    int concurrency = 1;
    std::optional<SprtTest> sprt;
    std::string log_path, sgf_path, svg_dir, json_path;
    std::string event;  // for the records' EV; "" says what was played
    int shard = 1, shards = 1;
    OpeningsRequest make_openings;
};

// Reads the command line into `options`: -1 to go on, otherwise the status to exit with
// (0 after the help; 2 after a mistake, which it has printed).
int read_options(int argc, char** argv, Options& options);

}  // namespace quintet::selfplay
