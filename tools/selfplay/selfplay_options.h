#pragma once
// The runner's command line: a match between two engines, or the making of an openings file.
#include <cstdint>
#include <optional>
#include <string>

#include "selfplay_game.h"

namespace quintet::selfplay {

struct SprtTest {
    double elo0 = 0, elo1 = 5;  // logistic Elo: H0 elo = elo0 against H1 elo = elo1
    double alpha = 0.05;        // the chance of accepting H1 when H0 holds
    double beta = 0.05;         // the chance of accepting H0 when H1 holds
};

// How the openings are made by --make-openings.
struct OpeningsRequest {
    int count = 0;    // 0: play a match instead
    int stones = 4;   // stones in each opening
    int spread = 2;   // stones within this many points of the centre on each axis
    int depth = 5;    // of the search that scores an opening
    int bound = 100;  // the largest score, for either side, of an opening kept
};

struct Options {
    MatchConfig config;  // engines, size, times; the engines' folders are filled by the runner
    int games = 0;       // 0: the default, twice the openings (or 2)
    std::string openings_path;
    int opening_moves = 0;  // random openings of this many stones, drawn for each pair
    bool empty_board = false;
    uint64_t seed = 1;
    int concurrency = 1;
    std::optional<SprtTest> sprt;
    std::string log_path, sgf_path, svg_dir;
    OpeningsRequest make_openings;
};

// Reads the command line into `options`: -1 to go on, otherwise the status to exit with
// (0 after the help; 2 after a mistake, which it has printed).
int read_options(int argc, char** argv, Options& options);

}  // namespace quintet::selfplay
