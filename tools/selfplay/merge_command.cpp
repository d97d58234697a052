/*
 * Joins the result files of a run's shards into one scoreboard, prints its summary and, when
 * asked, writes the merged results as JSON. merge_main reads and checks the files one after
 * another, gathers their games in a map by id, and counts none until the last file has passed. A
 * file that fails a check thus ends the command with status 1 before any summary is printed. The
 * statistics are worked out from the games themselves, not from summaries stored in the files.
 */
#include "merge_command.h"

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report_json.h"
#include "report_text.h"
#include "scoreboard.h"
#include "tool_options.h"

namespace quintet::selfplay {
namespace {

const char* const Usage = "usage: selfplay merge FILE.json ... [--json FILE]";
const char* const About =
    "Reads the --json files of shards of one run (selfplay --shard K/N on one machine each,\n"
    "say) and prints the summary of all their games together, as one run of them would have:\n"
    "the pair counts add, and the statistics, the ratings and the sequential test's decision\n"
    "come from the merged counts. The files must be of the same engines, settings and\n"
    "openings; a game in two files, or a shard given twice, is refused. Games missing (a\n"
    "shard not given, or one still running) are counted and said.";

bool read_file(const std::string& path, Json& j, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, which is
    // checked next.
    j = Json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) {
        error = path + " is not JSON";
        return false;
    }
    return true;
}

}  // namespace

int merge_main(int argc, char** argv) {
    CLI::App app{"", "selfplay merge"};
    tool_options::describe(app, Usage, About);
    std::vector<std::string> files;
    std::string out_path;
    app.add_option("files", files, "the shards' results")->type_name("FILE.json");
    app.add_option("--json", out_path, "the merged results as JSON")->type_name("FILE");
    // A negative status means go on; 0 or more is the exit status to leave with.
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;
    if (files.empty()) {
        std::cerr << "selfplay merge: give the results files to merge\nrun selfplay merge --help for the options\n";
        return 2;
    }
    const auto fail = [](const std::string& why) {
        std::cerr << "selfplay merge: " << why << "\n";
        return 1;
    };

    RunInfo run;
    std::map<int, std::string> shard_file;  // shard -> its file
    // Keyed by game id, each game with the file it came from, so that the message about a
    // duplicate can name both files.
    std::map<int, std::pair<FinishedGame, std::string>> games;
    for (const std::string& path : files) {
        Json j;
        std::string error;
        if (!read_file(path, j, error)) return fail(error);
        RunInfo this_run;
        if (!run_from_json(j, this_run, error)) return fail(path + ": " + error);
        // The first file sets the run that the later ones are compared with.
        if (shard_file.empty()) {
            run = this_run;
        } else if (const std::string differs = shard_mismatch(run, this_run); !differs.empty()) {
            return fail(path + " is not a shard of the run of " + shard_file.begin()->second + ": " + differs);
        }
        // Also catches the same file given twice, before its games are read.
        if (const auto at = shard_file.find(this_run.shard); at != shard_file.end())
            return fail(path + " and " + at->second + " are both shard " + std::to_string(this_run.shard) + "/" +
                        std::to_string(this_run.shards));
        shard_file.emplace(this_run.shard, path);
        const auto list = j.find("games");
        if (list == j.end() || !list->is_array()) return fail(path + ": no \"games\"");
        for (const Json& g : *list) {
            FinishedGame game;
            if (!game_from_json(g, game, error)) return fail(path + ": " + error);
            const int n = static_cast<int>(run.engines.size());
            // The two engines must be in ascending order, so checking the first against 0 and the
            // second against n bounds both: with 3 engines, (0,1), (0,2) and (1,2) pass. Ids count
            // from 0, the messages from 1.
            if (game.task.id < 0 || game.task.id >= run.schedule_games || game.task.engines[0] < 0 ||
                game.task.engines[1] >= n || game.task.engines[0] >= game.task.engines[1])
                return fail(path + ": game " + std::to_string(game.task.id + 1) + " is not of the schedule");
            if (const auto at = games.find(game.task.id); at != games.end())
                return fail("game " + std::to_string(game.task.id + 1) + " is in " + at->second.second + " and " +
                            path);
            games.emplace(game.task.id, std::pair{std::move(game), path});
        }
    }

    Field field;
    field.format = run.format;
    field.planned = run.schedule_games;
    for (const EngineEntry& e : run.engines) {
        field.labels.push_back(e.label);
        field.players.push_back(e.label);
    }
    Scoreboard board = make_scoreboard(engine_pairs(run.format, static_cast<int>(run.engines.size())),
                                       static_cast<int>(run.engines.size()), run.paired);
    // The map runs in ascending id, so the board gets the games in schedule order whatever the
    // order of the files.
    for (const auto& [id, game] : games) add_game(board, game.first);
    const Decision decision = run.sprt ? decide(board, *run.sprt, false) : Decision::None;

    std::string shards;
    for (const auto& [shard, path] : shard_file)
        shards += " " + std::to_string(shard) + "/" + std::to_string(run.shards);
    // Ids are distinct and below schedule_games, so this cannot be negative: 100 scheduled with 60
    // merged leaves 40.
    const int missing = run.schedule_games - static_cast<int>(games.size());
    std::cout << "merge: " << files.size() << (files.size() == 1 ? " file" : " files") << ", shard" << shards << ": "
              << games.size() << " of " << run.schedule_games << " games"
              << (missing > 0 ? ", " + std::to_string(missing) + " missing" : "") << "\n";
    for (const std::string& line : summary_lines(board, field, run.sprt, decision)) std::cout << line << "\n";
    std::cout << std::flush;

    if (!out_path.empty()) {
        JsonFile file;
        RunInfo merged = run;
        // The output is labelled as the sole shard, 1/1, even with games missing; the wording
        // passed to summary_json tells a complete merge from an incomplete one.
        merged.shard = 1;
        merged.shards = 1;
        const Json summary =
            summary_json(board, field, run.sprt, decision, missing > 0 ? "merged, incomplete" : "merged");
        if (!open_json(file, out_path, run_json(merged), summary)) return fail("cannot write " + out_path);
        for (const auto& [id, game] : games) {
            const Json g = game_json(game.first);
            // The summary already covers all the games, so the same one goes in with each of them.
            update_json(file, &g, summary);
        }
        // A failure here gives status 1 although the summary has already been printed.
        if (!close_json(file)) return fail("cannot write " + out_path);
    }
    return 0;
}

}  // namespace quintet::selfplay
