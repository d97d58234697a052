// selfplay: matches and tournaments between engine programs over the protocol, refereed as a
// tournament manager does it, several games at once if asked. Prints a line per game as it
// ends, then the statistics; the moves and the protocol go to the --log file, the games as
// SGF to the --sgf file and as pictures to the --svg folder, everything as data to --json.
// `selfplay merge` puts shards' JSON files together; --make-openings writes an openings file.
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "balanced_openings.h"
#include "board_svg.h"
#include "console.h"
#include "game_record.h"
#include "match_runner.h"
#include "merge_command.h"
#include "openings.h"
#include "report_json.h"
#include "report_log.h"
#include "report_text.h"
#include "schedule.h"
#include "scoreboard.h"
#include "selfplay_game.h"
#include "selfplay_options.h"
#include "stop_signal.h"

using namespace quintet::selfplay;

namespace {

constexpr int DefaultSprtGames = 100000;  // with --sprt and no --games: until the test decides

// Where a run's openings come from and which one each round plays.
struct MatchOpenings {
    std::string source;         // for the heading, e.g. "the 50 built-in openings"
    std::vector<Opening> list;  // from a file or built in
    // Runs parallel to `list`: images[i] holds the symmetries of list[i], which opening_use relies
    // on.
    std::vector<std::vector<int>> images;
    // Indices into `list`, one for each opening, in the order the rounds take them.
    std::vector<int> order;
    std::vector<Opening> drawn;  // random, one for each round
    // A fingerprint of the openings for the run's data; it stays 0 for the empty board.
    uint64_t hash = 0;

    struct Use {
        Opening stones;
        int index = -1;  // in `list`
        int symmetry = 0;
    };
    // The answer depends on the round and the size alone, so play and deliver can both ask for the
    // same round and agree. With drawn openings, `round` must be below their number. With neither
    // kind, the stones stay empty and the index -1.
    Use for_round(int round, int size) const {
        Use use;
        if (!drawn.empty()) {
            use.stones = drawn[static_cast<size_t>(round)];
        } else if (!list.empty()) {
            const OpeningUse u = opening_use(round, order, images);
            use.index = u.opening;
            use.symmetry = u.symmetry;
            use.stones = transformed(list[static_cast<size_t>(u.opening)], size, u.symmetry);
        }
        return use;
    }
};

// Takes the hash so far, so that calls can be chained over several texts. The cast to unsigned
// char keeps bytes above 127 from being sign-extended, which would make the hash depend on the
// platform's char.
uint64_t fnv1a(uint64_t h, const std::string& text) {
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h;
}

// The openings of the run, for `rounds` rounds. False, with a message, when they cannot be had.
bool match_openings(const Options& options, int rounds, MatchOpenings& openings, std::string& error) {
    const int size = options.config.size;
    openings = MatchOpenings{};
    uint64_t h = 0xcbf29ce484222325ULL;
    if (options.empty_board) {
        openings.source = "from the empty board";
        return true;
    }
    if (options.opening_moves > 0) {
        // Drawn before the first game, so that an opening that cannot be drawn is a usage
        // error, not a stop midway.
        for (int round = 0; round < rounds; ++round) {
            // The round number goes in beside the seed, and a shard draws the whole list too,
            // because its tasks keep the round numbers of the full schedule.
            openings.drawn.push_back(random_opening(size, options.opening_moves, options.seed,
                                                    static_cast<uint64_t>(round), options.config.rule));
            // An empty opening is how random_opening reports that it could not draw one.
            if (openings.drawn.back().empty()) {
                error = "cannot draw an opening of " + std::to_string(options.opening_moves) +
                        " stones without a five" +
                        (options.config.rule == quintet::Rule::Renju ? " or a forbidden point" : "");
                return false;
            }
        }
        openings.source = "in pairs on random openings of " + std::to_string(options.opening_moves) + " stones (seed " +
                          std::to_string(options.seed) + ")";
        // Covers the number of stones only; the seed is kept in RunInfo on its own.
        openings.hash = fnv1a(h, "random " + std::to_string(options.opening_moves));
        return true;
    }
    std::string text;
    const std::string& path = options.openings_path;
    if (path.empty()) {
        // The built-in openings are text as well and go through the same parser as a file.
        text = builtin_openings_15(options.config.rule);
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "cannot read " + path;
            return false;
        }
        std::ostringstream read;
        read << in.rdbuf();
        if (in.bad()) {
            error = "cannot read " + path;
            return false;
        }
        text = read.str();
        if (text.empty()) {
            error = path + " is empty";
            return false;
        }
    }
    // parse_openings leaves its reason in `error`; the source is put in front so that the message
    // says which text was at fault.
    if (!parse_openings(text, size, openings.list, error, options.config.rule)) {
        error = (path.empty() ? "the built-in openings" : path) + ": " + error;
        return false;
    }
    for (const Opening& o : openings.list) {
        // Pushed in the order of the list, which keeps images[i] with list[i].
        openings.images.push_back(distinct_symmetries(o, size));
        std::string stones;
        for (const auto p : o) stones += point_text(p) + " ";
        // The newline marks where an opening ends, so the same stones divided differently give
        // another hash. Hashing follows the order of the file, before any shuffle, so the shuffle
        // and its seed do not change it.
        h = fnv1a(h, stones + "\n");
    }
    openings.hash = h;
    openings.order = openings_order(static_cast<int>(openings.list.size()), options.shuffle, options.seed);
    openings.source = "in pairs on " + std::string(path.empty() ? "the " : "") + std::to_string(openings.list.size()) +
                      (path.empty() ? " built-in " + std::string(quintet::rule_name(options.config.rule)) + " openings"
                                    : " openings from " + path) +
                      (options.shuffle ? " in an order from seed " + std::to_string(options.seed) : "");
    return true;
}

// Ids count from 0 and file names from 1: id 0 gives game-001.svg. Three digits are a minimum, so
// id 1233 gives game-1234.svg.
std::string svg_path(const std::string& dir, int id) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%03d.svg", id + 1);
    return (std::filesystem::path(dir) / name).string();
}

std::string command_text(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& word : argv) {
        // An empty word would vanish from the text and one with a space would read as two, so
        // these are quoted. The text is for display; engines are started from argv itself.
        const bool quote = word.find(' ') != std::string::npos || word.empty();
        text += (text.empty() ? "" : " ") + (quote ? "'" + word + "'" : word);
    }
    return text;
}

// The date in local time. localtime_r fills the caller's struct instead of a shared one, and the
// 16 bytes hold the 10 characters and the terminating zero.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The openings go to standard output and messages to standard error, so that the output can be
// redirected into a file. Returns 0 when all the openings were made and written, 128 plus the
// signal after a stop, and 1 otherwise.
int make_openings_file(const Options& options) {
    const OpeningsRequest& request = options.make_openings;
    // Ctrl-C stops the search; what it found is written all the same.
    if (!install_stop_handlers()) {
        std::cerr << "selfplay: cannot set up the stop signal\n";
        return 1;
    }
    const MatchConfig& config = options.config;
    const std::vector<MadeOpening> made = make_openings(config.size, config.rule, request, options.seed, std::cerr);
    // Written before the checks below, so a stopped or short search still delivers its openings.
    std::cout << openings_file(config.size, config.rule, request, options.seed, made) << std::flush;
    if (stop_requested()) {
        std::cerr << "selfplay: stopped; wrote the " << made.size() << " of " << request.count << " openings found\n";
        return 128 + stop_signal();
    }
    if (static_cast<int>(made.size()) < request.count) {
        std::cerr << "selfplay: found only " << made.size() << " of " << request.count
                  << " openings; try a larger --opening-bound or --opening-spread\n";
        return 1;
    }
    // The flush above has already pushed the text out, so a failed write shows in the stream's
    // state here.
    return std::cout ? 0 : 1;
}

// An engine's settings, for the heading.
std::string engine_settings(const EngineEntry& e) {
    std::string text = std::to_string(e.turn_ms) + " ms a move, " +
                       (e.game_ms > 0 ? std::to_string(e.game_ms) + " ms a game" : "no game clock") + ", max_memory " +
                       std::to_string(e.max_memory);
    for (const auto& [key, value] : e.info) text += ", " + key + " " + value;
    return text;
}

}  // namespace

// Runs in stages: options, openings, schedule, engine check, output files, games, final report.
// What can fail cheaply comes before the first game. Exit status is 2 when the openings cannot be
// had, 128 plus the signal after an interruption, and 1 for an engine that cannot play, a failed
// write or a game in which neither engine started; read_options and merge_main supply their own.
int main(int argc, char** argv) {
    // Tested before read_options, which would otherwise get the word as an option. The shifted
    // argv makes "merge" the command's argv[0].
    if (argc >= 2 && std::string(argv[1]) == "merge") return merge_main(argc - 1, argv + 1);
    Options options;
    // A negative status means carry on; 0 or more ends the program with that status.
    if (const int status = read_options(argc, argv, options); status >= 0) return status;
    if (options.make_openings.count > 0) return make_openings_file(options);

    MatchConfig& config = options.config;
    std::vector<EngineEntry>& engines = options.engines;
    const bool paired = !options.empty_board;
    int games = options.games;
    if (games == 0 && options.sprt) games = DefaultSprtGames;
    MatchOpenings openings;
    std::string error;
    // Rounds are counted as make_schedule counts them, so for_round finds a drawn opening for
    // every round: 5 games need 3. `games` may still be 0 here, and max turns that into one round,
    // which matches the 2 games it becomes below when there is no list.
    if (!match_openings(options, (std::max(games, 2) + 1) / 2, openings, error)) {
        std::cerr << "selfplay: " << error << "\n";
        return 2;
    }
    // By default each opening of a file is played once as a pair.
    if (games == 0) games = openings.list.empty() ? 2 : 2 * static_cast<int>(openings.list.size());
    const std::vector<ScheduledGame> schedule = make_schedule(options.format, static_cast<int>(engines.size()), games);
    // From here on an index means a place in `tasks`, while task.id stays the number in the whole
    // schedule. The two differ as soon as there are several shards.
    const std::vector<ScheduledGame> tasks = shard_of(schedule, options.shard, options.shards);

    // Each engine starts in its executable's folder, as match runners do, so that it finds
    // the files it keeps beside itself.
    for (EngineEntry& e : engines) {
        // Made absolute while the current folder is still the user's: a relative path such as
        // bin/engine would otherwise be looked up from the engine's own folder.
        const std::filesystem::path program = std::filesystem::absolute(e.argv[0]).lexically_normal();
        e.argv[0] = program.string();
        e.dir = program.parent_path().string();
    }
    if (!install_stop_handlers()) {
        std::cerr << "selfplay: cannot set up the stop signal\n";
        return 1;
    }
    // Set before config is passed to check_engines and play_game and copied into the run's data.
    config.wake_fd = stop_wake_fd();
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown; then there is no warning.
    if (cores > 0 && static_cast<unsigned>(options.concurrency) > cores)
        std::cerr << "selfplay: warning: " << options.concurrency << " games at once on " << cores
                  << " cores: the engines' times will not be honest\n";

    // Before any game: every engine must start and answer START.
    const std::vector<EngineCheck> checks = check_engines(config, engines, [&](int e, const std::string& text) {
        say_line(std::cerr, "[" + engines[static_cast<size_t>(e)].label + ", before the games] " + text);
    });
    // Asked before the results are read, so that an interrupted check is not reported as an engine
    // that cannot play.
    if (stop_requested()) return 128 + stop_signal();
    // The loop goes on after a failure, so one run names all the engines that cannot play.
    bool unfit = false;
    for (size_t e = 0; e < engines.size(); ++e) {
        if (checks[e].ok) continue;
        std::cerr << "selfplay: " << engines[e].label << " (" << command_text(engines[e].argv) << ") cannot play: it "
                  << checks[e].problem << "\n";
        unfit = true;
    }
    if (unfit) return 1;
    Field field;
    field.format = options.format;
    // The number for the whole schedule, not for this shard.
    field.planned = static_cast<int>(schedule.size());
    for (size_t e = 0; e < engines.size(); ++e) {
        engines[e].about = checks[e].name;
        const std::string about =
            !checks[e].name.empty() ? checks[e].name : std::filesystem::path(engines[e].argv[0]).filename().string();
        field.labels.push_back(engines[e].label);
        // A name from the options wins. Otherwise the label is joined by the name the engine gave,
        // or by its program's file name if it gave none.
        field.players.push_back(engines[e].name.empty() ? engines[e].label + " (" + about + ")" : engines[e].name);
    }

    std::ofstream log, sgf;
    // Opening a stream empties an existing file, so this comes after the engine check: a run that
    // cannot start leaves earlier records alone. Pointers are needed because streams cannot be
    // copied into the pairs.
    for (const auto& [stream, path] : {std::pair{&log, options.log_path}, std::pair{&sgf, options.sgf_path}}) {
        if (path.empty()) continue;
        stream->open(path);
        if (!*stream) {
            std::cerr << "selfplay: cannot write " << path << "\n";
            return 1;
        }
    }
    if (!options.svg_dir.empty()) {
        std::error_code failed;
        std::filesystem::create_directories(options.svg_dir, failed);
        // create_directories also returns false when the folder already exists, so its return
        // value is no test; the error code and is_directory are.
        if (failed || !std::filesystem::is_directory(options.svg_dir)) {
            std::cerr << "selfplay: cannot make the folder " << options.svg_dir << "\n";
            return 1;
        }
    }

    const bool match = options.format == Format::Match;
    const std::string what =
        match ? "match"
              : std::string(format_name(options.format)) + " of " + std::to_string(engines.size()) + " engines";
    RunInfo run;
    run.config = config;
    run.format = options.format;
    // The count after defaults have been filled in, not options.games, which may be 0.
    run.games_per_pair = games;
    run.paired = paired;
    run.openings = openings.source;
    run.openings_hash = openings.hash;
    run.shuffle = options.shuffle;
    run.seed = options.seed;
    run.shard = options.shard;
    run.shards = options.shards;
    run.schedule_games = static_cast<int>(schedule.size());
    run.sprt = options.sprt;
    // A copy, so it has to come after the loops that set each engine's full path, folder and
    // reported name.
    run.engines = engines;
    run.date = today();
    const std::string event = !options.event.empty() ? options.event : "selfplay " + what;

    // The same engine_pairs call that make_schedule used, so pair_index finds a pair for every
    // task.
    Scoreboard board = make_scoreboard(engine_pairs(options.format, static_cast<int>(engines.size())),
                                       static_cast<int>(engines.size()), paired);
    Decision decision = Decision::None;
    // A shard sees only part of the results, so with several shards the test does not stop the
    // run; it is worked out once at the end.
    const bool sequential = options.sprt && options.shards == 1;
    // Captures by reference, so each call reports the board and the decision as they are at that
    // moment.
    const auto summary = [&](const std::string& state) {
        return summary_json(board, field, options.sprt, decision, state);
    };
    JsonFile json;
    // Opened with the run's settings and the state "running" before any game, so that a path that
    // cannot be written is found now.
    if (!options.json_path.empty() && !open_json(json, options.json_path, run_json(run), summary("running"))) {
        std::cerr << "selfplay: cannot write " << options.json_path << "\n";
        return 1;
    }

    const std::string prefix = match ? "match: " : "tournament: ";
    for (size_t e = 0; e < engines.size(); ++e)
        std::cout << prefix << field.players[e] << " is " << command_text(engines[e].argv) << ", "
                  << engine_settings(engines[e]) << "\n";
    std::cout << prefix << (match ? "" : what + ", ") << (options.sprt ? "at most " : "") << games
              << (match ? " games " : " games a pair " + std::string()) << openings.source << ", " << config.size << "x"
              << config.size << " " << quintet::rule_name(config.rule) << ", tolerance " << config.tolerance_ms
              << " ms, " << options.concurrency << " at once"
              << (config.draw_after > 0 ? ", a draw at " + std::to_string(config.draw_after) + " stones" : "");
    if (options.shards > 1)
        std::cout << "; shard " << options.shard << "/" << options.shards << ": " << tasks.size() << " of "
                  << schedule.size() << " games";
    std::cout << std::endl;

    // The files that keep the game order: a game waits there until every game before it in
    // this run has ended or been cut short.
    struct Held {
        FinishedGame game;
        std::string line;
    };
    // Keyed by the index in `tasks`, not by the game's id, because next_out walks through those
    // indices.
    std::map<int, Held> held;
    // Marks tasks that are over, with or without a result. next_out is the first one not yet over;
    // the games before it have been written if they had a result.
    std::vector<char> settled(tasks.size(), 0);
    size_t next_out = 0;
    bool write_failed = false, void_game = false;
    const auto opening_name = [&](const FinishedGame& g) -> std::string {
        if (g.opening >= 0) return "opening " + std::to_string(g.opening + 1) + " " + symmetry_name(g.symmetry);
        return g.result.opening.empty() ? "" : "a random opening";
    };
    const auto write_in_order = [&](const Held& h) {
        const FinishedGame& g = h.game;
        const std::string labels[2] = {field.labels[static_cast<size_t>(g.task.engines[0])],
                                       field.labels[static_cast<size_t>(g.task.engines[1])]};
        const std::string players[2] = {field.players[static_cast<size_t>(g.task.engines[0])],
                                        field.players[static_cast<size_t>(g.task.engines[1])]};
        if (log.is_open()) log_game(log, g, field, opening_name(g), h.line);
        // The record below serves SGF and pictures alone, so a run with neither skips building it.
        if (!sgf.is_open() && options.svg_dir.empty()) return;
        RecordHeading heading;
        heading.labels[0] = labels[0];
        heading.labels[1] = labels[1];
        heading.date = run.date;
        heading.event = event;
        heading.game_name =
            "game " + std::to_string(g.task.id + 1) + (match ? "" : ", " + labels[0] + " vs " + labels[1]);
        const quintet::sgf::GameRecord record = game_record(g.result, config, players, heading);
        if (sgf.is_open()) sgf << quintet::sgf::write_game(record) << std::flush;
        if (!options.svg_dir.empty()) {
            const std::string path = svg_path(options.svg_dir, g.task.id);
            std::ofstream picture(path);
            picture << quintet::pictures::board_svg(record);
            // A file that could not be opened fails here too, so one test covers opening and
            // writing. The run goes on, and the failure shows in the exit status.
            if (!picture.flush()) {
                std::cerr << "selfplay: cannot write " << path << "\n";
                write_failed = true;
            }
        }
    };
    // Marks a task as over and writes whatever that releases. If tasks end in the order 2, 0, 1,
    // then 2 waits, 0 is written at once, and 1 releases both itself and 2. A task without a held
    // game, void or cut short, is stepped over.
    const auto settle = [&](int index) {
        settled[static_cast<size_t>(index)] = 1;
        while (next_out < tasks.size() && settled[next_out]) {
            const auto at = held.find(static_cast<int>(next_out));
            if (at != held.end()) {
                write_in_order(at->second);
                held.erase(at);
            }
            ++next_out;
        }
    };

    // Plays one task and returns its result. It leaves the board, the held games and the output
    // files alone; those belong to deliver and settle, so games can be under way at the same time.
    const auto play = [&](int index) {
        const ScheduledGame& task = tasks[static_cast<size_t>(index)];
        const MatchOpenings::Use use = openings.for_round(task.round, config.size);
        const EngineEntry* const sides[2] = {&engines[static_cast<size_t>(task.engines[0])],
                                             &engines[static_cast<size_t>(task.engines[1])]};
        const std::string game_name = "game " + std::to_string(task.id + 1);
        // The callback holds copies of `sides` and `game_name`, which are locals of this call.
        return play_game(config, sides, task.first, use.stones,
                         [&, sides, game_name](int side, const std::string& text) {
                             say_line(std::cerr, "[" + sides[side]->label + ", " + game_name + "] " + text);
                         });
    };
    // Takes in one ended game: counts it, prints it, tests it and passes it on to the ordered
    // files. Returns false when the run should end, after a void game or once the test has
    // decided. It changes board, held and json without a lock, so calls to it and to settle must
    // not overlap.
    const auto deliver = [&](int index, GameResult& result) {
        const ScheduledGame& task = tasks[static_cast<size_t>(index)];
        if (!has_result(result)) {
            std::cerr << "selfplay: game " << task.id + 1 << ": neither engine started (" << result.detail
                      << "); the run stops\n";
            void_game = true;
            // A void game has nothing to write, but without this the later games would be held
            // back until the end of the run.
            settle(index);
            return false;
        }
        FinishedGame finished;
        finished.task = task;
        const MatchOpenings::Use use = openings.for_round(task.round, config.size);
        finished.opening = use.index;
        finished.symmetry = use.symmetry;
        finished.result = std::move(result);
        // Comes before the line, the decision and the summary, which all read the board with this
        // game in it.
        add_game(board, finished);
        const std::string line = game_line(finished, board, field, options.sprt);
        say_line(std::cout, line);
        // Without a sequential test the decision stays None, so the return value below lets the
        // run go on.
        if (sequential) decision = decide(board, *options.sprt);
        // A descriptor below 0 means that no JSON file is open.
        if (json.fd >= 0) {
            const Json game = game_json(finished);
            update_json(json, &game, summary("running"));
        }
        // The log has the game's result without the counts so far, which follow the order
        // the games end in, so that it is the same at any concurrency.
        held.emplace(index, Held{std::move(finished), line.substr(0, line.find(" | "))});
        // Must follow the emplace: settle would otherwise step past this index and leave the game
        // unwritten until the end.
        settle(index);
        return decision == Decision::None;
    };
    const MatchRun played = run_games(static_cast<int>(tasks.size()), options.concurrency, play, deliver,
                                      [&](int index) { settle(index); });
    // What was held for a game that never came is written now, in order.
    for (auto& [index, h] : held) write_in_order(h);
    held.clear();

    // Read once, so that the JSON state, the message and the exit status agree even if a signal
    // arrives during the report.
    const int signal = stop_signal();
    // With several shards this is the verdict on the shard's own counts, as they stand.
    if (options.sprt && !sequential) decision = decide(board, *options.sprt, false);
    for (const std::string& line : summary_lines(board, field, options.sprt, decision)) std::cout << line << "\n";
    if (json.fd >= 0) {
        // A null game adds no game and replaces the summary. An interruption takes precedence over
        // a decision when the state is named.
        update_json(json, nullptr,
                    summary(signal != 0                                ? "interrupted"
                            : decision != Decision::None && sequential ? "decided"
                                                                       : "finished"));
        if (!close_json(json)) {
            std::cerr << "selfplay: cannot write " << options.json_path << "\n";
            write_failed = true;
        }
    }
    if (signal != 0) {
        // sigabbrev_np gives the name without SIG, such as INT, and null for a number it does not
        // know.
        const char* name = sigabbrev_np(signal);
        std::cout << "interrupted by SIG" << (name ? name : "?") << ": " << played.handed_over << " games counted, "
                  << played.cut_short << " cut short and not counted, " << played.not_played << " not played\n";
    } else if (decision != Decision::None && sequential && played.cut_short + played.not_played > 0) {
        // Printed only if the decision left games unfinished or unplayed; when the last game
        // decides, nothing was stopped.
        std::cout << "stopped: the test decided after " << played.handed_over << " games; " << played.cut_short
                  << " games under way were stopped and not counted\n";
    }
    std::cout << std::flush;
    // A write that failed on the way (a full disk, say) leaves the stream failed.
    for (const auto& [stream, path] : {std::pair{&log, options.log_path}, std::pair{&sgf, options.sgf_path}}) {
        if (stream->is_open() && !*stream) {
            std::cerr << "selfplay: cannot write " << path << "\n";
            write_failed = true;
        }
    }
    // An interruption hides a failed write in the status, though its message has been printed.
    // SIGINT, number 2, gives 130.
    if (signal != 0) return 128 + signal;
    return write_failed || void_game ? 1 : 0;
}
