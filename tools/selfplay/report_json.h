#pragma once
// Results as data: a JSON file with the run's settings, every game (its engines, opening,
// colours, result and why, moves and reply times, each side's clock), and a summary (every
// pair's counts and estimates, every engine's, the ratings, the sequential test's state).
// The file is written as the games finish and is valid JSON after every write: the games go
// at the end of their array, and the summary after it is written anew. `selfplay merge`
// reads such files back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine_entry.h"
#include "report_text.h"
#include "schedule.h"
#include "scoreboard.h"
#include "selfplay_game.h"

namespace quintet::selfplay {

using Json = nlohmann::ordered_json;

// What a run was: all that two shards of one tournament must agree on, and their places.
struct RunInfo {
    MatchConfig config;
    Format format = Format::Match;
    int games_per_pair = 0;
    bool paired = true;
    std::string openings;        // where they came from, in words
    uint64_t openings_hash = 0;  // of the openings' stones, in the order played
    bool shuffle = false;
    uint64_t seed = 1;
    int shard = 1, shards = 1;
    int schedule_games = 0;  // in the whole schedule, every shard's
    std::optional<SprtTest> sprt;
    std::vector<EngineEntry> engines;
    std::string date;  // the day it began, YYYY-MM-DD
};

Json run_json(const RunInfo& run);
// False, with a reason, when the JSON is not a run this runner wrote.
bool run_from_json(const Json& j, RunInfo& run, std::string& error);

// "" when two runs are shards of one tournament; otherwise what differs.
std::string shard_mismatch(const RunInfo& a, const RunInfo& b);

Json game_json(const FinishedGame& game);
bool game_from_json(const Json& j, FinishedGame& game, std::string& error);

// `state`: "running", "finished", "decided" (by the sequential test), "interrupted".
Json summary_json(const Scoreboard& board, const Field& field, const std::optional<SprtTest>& test, Decision decision,
                  const std::string& state);

// The file being written: the run, the games so far, the summary.
struct JsonFile {
    int fd = -1;
    int64_t games_end = 0;  // where the next game goes
    int64_t file_size = 0;  // the longest the file has been
    bool any_game = false;
    bool failed = false;
};

// Creates the file with the run, no game and `summary`. False when it cannot be written.
bool open_json(JsonFile& file, const std::string& path, const Json& run, const Json& summary);
// Adds a game (null: none) and writes the summary anew.
void update_json(JsonFile& file, const Json* game, const Json& summary);
// Closes it; false when a write failed.
bool close_json(JsonFile& file);

}  // namespace quintet::selfplay
