// selfplay: a match between two engine programs over the protocol, refereed as a
// tournament manager does it, several games at once if asked. Prints a line per game with
// the score so far, then the match's statistics; the moves with reply times go to the --log
// file, the games as SGF to the --sgf file and as pictures to the --svg folder. With
// --make-openings it writes an openings file instead.
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "balanced_openings.h"
#include "board_svg.h"
#include "game_record.h"
#include "match_report.h"
#include "match_runner.h"
#include "openings.h"
#include "selfplay_game.h"
#include "selfplay_options.h"
#include "stop_signal.h"

using namespace quintet::selfplay;

namespace {

constexpr int DefaultSprtGames = 100000;  // with --sprt and no --games: until the test decides

// The openings of the match, one for each pair of games, or none from the empty board; where
// they come from, for the heading. False, with a message, when they cannot be had.
bool match_openings(const Options& options, int pairs, std::vector<Opening>& openings, std::string& source,
                    std::string& error) {
    const int size = options.config.size;
    openings.clear();
    if (options.empty_board) {
        source = "from the empty board";
        return true;
    }
    if (options.opening_moves > 0) {
        // Drawn before the first game, so that an opening that cannot be drawn is a usage
        // error, not a stop midway.
        for (int pair = 0; pair < pairs; ++pair) {
            openings.push_back(random_opening(size, options.opening_moves, options.seed, static_cast<uint64_t>(pair)));
            if (openings.back().empty()) {
                error = "cannot draw an opening of " + std::to_string(options.opening_moves) + " stones without a five";
                return false;
            }
        }
        source = "in pairs on random openings of " + std::to_string(options.opening_moves) + " stones (seed " +
                 std::to_string(options.seed) + ")";
        return true;
    }
    std::string text;
    if (options.openings_path.empty()) {
        text = builtin_openings_15();
    } else {
        std::ifstream in(options.openings_path, std::ios::binary);
        std::ostringstream read;
        if (!in || !(read << in.rdbuf())) {
            error = "cannot read " + options.openings_path;
            return false;
        }
        text = read.str();
    }
    if (!parse_openings(text, size, openings, error)) {
        error = (options.openings_path.empty() ? "the built-in openings" : options.openings_path) + ": " + error;
        return false;
    }
    source = "in pairs on " + std::string(options.openings_path.empty() ? "the " : "") +
             std::to_string(openings.size()) +
             (options.openings_path.empty() ? " built-in openings" : " openings from " + options.openings_path);
    return true;
}

std::string svg_path(const std::string& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%03d.svg", index + 1);
    return (std::filesystem::path(dir) / name).string();
}

std::string command_text(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& word : argv) text += (text.empty() ? "" : " ") + word;
    return text;
}

int make_openings_file(const Options& options) {
    const OpeningsRequest& request = options.make_openings;
    const std::vector<MadeOpening> made = make_openings(options.config.size, request, options.seed, std::cerr);
    std::cout << openings_file(options.config.size, request, options.seed, made) << std::flush;
    if (static_cast<int>(made.size()) < request.count) {
        std::cerr << "selfplay: found only " << made.size() << " of " << request.count
                  << " openings; try a larger --opening-bound or --opening-spread\n";
        return 1;
    }
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = read_options(argc, argv, options); status >= 0) return status;
    if (options.make_openings.count > 0) return make_openings_file(options);

    MatchConfig& config = options.config;
    const bool paired = !options.empty_board;
    int games = options.games;
    if (games == 0 && options.sprt) games = DefaultSprtGames;
    std::vector<Opening> openings;
    std::string source, error;
    if (!match_openings(options, (std::max(games, 2) + 1) / 2, openings, source, error)) {
        std::cerr << "selfplay: " << error << "\n";
        return 2;
    }
    // By default each opening of a file is played once as a pair.
    const bool from_file = paired && options.opening_moves == 0;
    if (games == 0) games = from_file ? 2 * static_cast<int>(openings.size()) : 2;
    const auto opening_of = [&](int index) {
        return openings.empty() ? Opening{} : openings[static_cast<size_t>(index / 2) % openings.size()];
    };

    // Each engine starts in its executable's folder, as match runners do, so that it finds
    // the files it keeps beside itself.
    for (int e = 0; e < 2; ++e) {
        const std::filesystem::path program = std::filesystem::absolute(config.engine_argv[e][0]).lexically_normal();
        config.engine_argv[e][0] = program.string();
        config.engine_dir[e] = program.parent_path().string();
    }
    if (!install_stop_handlers()) {
        std::cerr << "selfplay: cannot set up the stop signal\n";
        return 1;
    }
    config.wake_fd = stop_wake_fd();
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0 && static_cast<unsigned>(options.concurrency) > cores)
        std::cerr << "selfplay: warning: " << options.concurrency << " games at once on " << cores
                  << " cores: the engines' times will not be honest\n";

    // Before any game: both engines must start and answer START.
    EngineCheck checks[2];
    check_engines(config, checks);
    if (stop_requested()) return 128 + stop_signal();
    bool unfit = false;
    for (int e = 0; e < 2; ++e) {
        if (checks[e].ok) continue;
        std::cerr << "selfplay: engine" << e + 1 << " (" << command_text(config.engine_argv[e]) << ") cannot play: it "
                  << checks[e].problem << "\n";
        unfit = true;
    }
    if (unfit) return 1;
    std::string players[2];
    for (int e = 0; e < 2; ++e) {
        const std::string name = !checks[e].name.empty()
                                     ? checks[e].name
                                     : std::filesystem::path(config.engine_argv[e][0]).filename().string();
        players[e] = "engine" + std::to_string(e + 1) + " (" + name + ")";
    }

    std::ofstream log, sgf;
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
        if (failed || !std::filesystem::is_directory(options.svg_dir)) {
            std::cerr << "selfplay: cannot make the folder " << options.svg_dir << "\n";
            return 1;
        }
    }

    for (int e = 0; e < 2; ++e)
        std::cout << "match: " << players[e] << " is " << command_text(config.engine_argv[e]) << "\n";
    std::cout << "match: " << (options.sprt ? "at most " : "") << games << " games " << source << ", " << config.size
              << "x" << config.size << ", " << config.turn_ms << " ms a move, "
              << (config.match_ms > 0 ? std::to_string(config.match_ms) + " ms a game" : "no match clock")
              << ", tolerance " << config.tolerance_ms << " ms, " << options.concurrency << " at once" << std::endl;

    Tally tally;
    tally.paired = paired;
    tally.planned = games;
    Decision decision = Decision::None;
    bool write_failed = false, void_game = false;
    const auto deliver = [&](const GameResult& game) {
        if (!has_result(game)) {
            std::cerr << "selfplay: game " << game.index + 1 << ": neither engine started (" << game.detail
                      << "); the match stops\n";
            void_game = true;
            return false;
        }
        add_game(tally, game);
        const std::string line = game_line(game, tally, options.sprt);
        std::cout << line << std::endl;
        if (log.is_open()) log_game(log, game, line);
        if (sgf.is_open() || !options.svg_dir.empty()) {
            const quintet::sgf::GameRecord record = game_record(game, config.size, players);
            if (sgf.is_open()) sgf << quintet::sgf::write_game(record) << std::flush;
            if (!options.svg_dir.empty()) {
                const std::string path = svg_path(options.svg_dir, game.index);
                std::ofstream picture(path);
                picture << quintet::pictures::board_svg(record);
                if (!picture.flush()) {
                    std::cerr << "selfplay: cannot write " << path << "\n";
                    write_failed = true;
                }
            }
        }
        if (options.sprt) decision = decide(tally, *options.sprt);
        return decision == Decision::None;
    };
    const MatchRun run = run_match(config, games, options.concurrency, opening_of, deliver);

    for (const std::string& line : summary_lines(tally, options.sprt, decision)) std::cout << line << "\n";
    const int signal = stop_signal();
    if (signal != 0) {
        const char* name = sigabbrev_np(signal);
        std::cout << "interrupted by SIG" << (name ? name : "?") << ": " << run.handed_over << " games counted, "
                  << run.cut_short << " cut short and not counted, " << run.not_played << " not played\n";
    } else if (decision != Decision::None && run.cut_short + run.not_played > 0) {
        std::cout << "stopped: the test decided after game " << run.handed_over << "; " << run.cut_short
                  << " games under way were stopped and not counted\n";
    }
    std::cout << std::flush;
    if (sgf.is_open() && !sgf) {
        std::cerr << "selfplay: cannot write " << options.sgf_path << "\n";
        write_failed = true;
    }
    if (signal != 0) return 128 + signal;
    return write_failed || void_game ? 1 : 0;
}
