// selfplay: a match between two engine programs over the protocol, refereed as a
// tournament manager does it. Prints one line per game, a results line and the match's
// statistics; the move lists with reply times go to the --log file, the games as SGF to the
// --sgf file and as pictures to the --svg folder.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "board_svg.h"
#include "child_process.h"
#include "game_record.h"
#include "match_board.h"
#include "match_stats.h"
#include "openings.h"
#include "selfplay_game.h"

using namespace quintet::selfplay;
using quintet::split_command;

namespace {

const char* const Usage =
    "usage: selfplay [--games N] [--size S] [--turn-ms T] [--match-ms M] [--tolerance-ms X]\n"
    "                [--openings FILE | --opening-moves K] [--seed R] [--log FILE] [--sgf FILE]\n"
    "                [--svg DIR] --engine1 CMD --engine2 CMD\n"
    "       selfplay -h | --help\n"
    "  Plays N games between two engine programs over the protocol and prints a line per game,\n"
    "  a results line, then engine1's score, Elo difference with its 95% interval and likelihood\n"
    "  of superiority, and, when the games have openings, how many pairs of games on one opening\n"
    "  engine1 scored 0, 0.5, 1, 1.5 and 2 in.\n"
    "  CMD is an executable's path followed by its arguments, split on spaces (no shell).\n"
    "  --openings FILE    one opening a line, \"dx,dy, dx,dy, ...\": offsets from the centre, the\n"
    "                     first player's stone first ('#' starts a comment line). Each is played\n"
    "                     twice, the engines swapped; N defaults to twice their count, and a\n"
    "                     larger N goes round them again\n"
    "  --opening-moves K  K random stones near the centre, drawn anew for each pair of games\n"
    "  --log FILE         the moves with their reply times\n"
    "  --sgf FILE         every game as an SGF game tree, the reply times as move comments\n"
    "  --svg DIR          a picture of every game: DIR/game-001.svg, DIR/game-002.svg ...\n"
    "  defaults: size 15, 1000 ms a turn, 180000 ms a match (0: no match clock), 1000 ms\n"
    "  tolerance, seed 1. With none of --games, --openings and --opening-moves, a 15x15 match\n"
    "  plays the built-in openings, each twice; otherwise N is 2 and there is no opening.\n";

struct Options {
    bool games_given = false;
    bool opening_moves_given = false;
    std::string openings_path;
    std::string sgf_path;
    std::string svg_dir;
};

template <typename Int>
bool parse_number(const char* text, Int low, Int high, Int& value) {
    const char* end = text + std::strlen(text);
    Int v{};
    const auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc{} || ptr != end || v < low || v > high) return false;
    value = v;
    return true;
}

// False (with a message) on anything that is not a well-formed, complete set of options;
// true with `help` set, whatever else is there, when an option is -h or --help.
bool parse_options(int argc, char** argv, MatchConfig& config, Options& options, bool& help, std::string& error) {
    std::string commands[2];
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help") {
            help = true;
            return true;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (name == "--games") ok = options.games_given = parse_number(value, 1, 100000, config.games);
        else if (name == "--size") ok = parse_number(value, 6, 30, config.size);
        else if (name == "--turn-ms") ok = parse_number(value, 1, 100000000, config.turn_ms);
        else if (name == "--match-ms") ok = parse_number<int64_t>(value, 0, int64_t{1} << 50, config.match_ms);
        else if (name == "--tolerance-ms") ok = parse_number(value, 0, 100000000, config.tolerance_ms);
        else if (name == "--opening-moves")
            ok = options.opening_moves_given = parse_number(value, 0, 899, config.opening_moves);
        else if (name == "--openings") options.openings_path = value;
        else if (name == "--seed") ok = parse_number<uint64_t>(value, 0, UINT64_MAX, config.seed);
        else if (name == "--log") config.log_path = value;
        else if (name == "--sgf") options.sgf_path = value;
        else if (name == "--svg") options.svg_dir = value;
        else if (name == "--engine1") commands[0] = value;
        else if (name == "--engine2") commands[1] = value;
        else {
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    for (int e = 0; e < 2; ++e) {
        const std::string option = e == 0 ? "--engine1" : "--engine2";
        config.engine_argv[e] = split_command(commands[e]);
        if (config.engine_argv[e].empty()) {
            error = option + " is required";
            return false;
        }
        if (access(config.engine_argv[e][0].c_str(), X_OK) != 0) {
            error = option + ": cannot execute " + config.engine_argv[e][0];
            return false;
        }
    }
    if (!options.openings_path.empty() && options.opening_moves_given) {
        error = "--openings and --opening-moves do not go together";
        return false;
    }
    if (config.opening_moves >= config.size * config.size) {
        error = "--opening-moves must leave the board with an empty point";
        return false;
    }
    return true;
}

const char* engine_name(int engine) { return engine == 0 ? "engine1" : "engine2"; }
const char* winner_name(int winner) { return winner < 0 ? "draw" : engine_name(winner); }

std::string summary_line(int index, const GameResult& g) {
    return "game " + std::to_string(index + 1) + ": " + winner_name(g.winner) + " " + g.reason + " moves " +
           std::to_string(g.stones) + " max_reply_ms " + std::to_string(g.max_reply_ms);
}

// Moves are numbered by the stones on the board, so the engines' first move follows the opening.
void log_game(std::ostream& log, int index, const GameResult& g) {
    log << "game " << index + 1 << " first " << engine_name(g.first) << "\n";
    if (!g.opening.empty()) {
        log << "opening";
        for (const Point p : g.opening) log << ' ' << point_text(p);
        log << "\n";
    }
    size_t number = g.opening.size();
    for (const MoveRecord& m : g.moves)
        log << ++number << ' ' << engine_name(m.engine) << ' ' << point_text(m.point) << ' ' << m.reply_ms << " ms\n";
    if (!g.detail.empty())
        log << (g.winner < 0 ? "both engines" : engine_name(1 - g.winner)) << ": " << g.detail << "\n";
    log << summary_line(index, g) << "\n\n" << std::flush;
}

// The openings of the match, one for each pair of games; empty when the games start from
// an empty board. False, with a message, when they cannot be had.
bool match_openings(const MatchConfig& config, const Options& options, std::vector<std::vector<Point>>& openings,
                    std::string& error) {
    openings.clear();
    if (!options.openings_path.empty()) {
        std::ifstream in(options.openings_path, std::ios::binary);
        std::ostringstream text;
        if (!in || !(text << in.rdbuf())) {
            error = "cannot read " + options.openings_path;
            return false;
        }
        if (!parse_openings(text.str(), config.size, openings, error)) {
            error = options.openings_path + ": " + error;
            return false;
        }
        return true;
    }
    if (!options.opening_moves_given && !options.games_given && config.size == 15) {
        if (!parse_openings(builtin_openings_15(), config.size, openings, error)) {
            error = "the built-in openings: " + error;
            return false;
        }
        return true;
    }
    // Random openings, drawn before the first game, so that an opening that cannot be drawn
    // is a usage error, not a stop midway.
    for (int pair = 0; pair < (config.games + 1) / 2 && config.opening_moves > 0; ++pair) {
        openings.push_back(random_opening(config.size, config.opening_moves, config.seed, static_cast<uint64_t>(pair)));
        if (openings.back().empty()) {
            error = "cannot draw an opening of " + std::to_string(config.opening_moves) + " stones without a five";
            return false;
        }
    }
    return true;
}

// "engine1 (pbrain-quintet)": the runner's name for the engine and its program's file name.
std::string player_name(int engine, const MatchConfig& config) {
    return std::string(engine_name(engine)) + " (" +
           std::filesystem::path(config.engine_argv[engine][0]).filename().string() + ")";
}

std::string svg_path(const std::string& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "game-%03d.svg", index + 1);
    return (std::filesystem::path(dir) / name).string();
}

}  // namespace

int main(int argc, char** argv) {
    MatchConfig config;
    Options options;
    bool help = false;
    std::string error;
    if (!parse_options(argc, argv, config, options, help, error)) {
        std::cerr << "selfplay: " << error << "\n" << Usage;
        return 2;
    }
    if (help) {
        std::cout << Usage;
        return 0;
    }
    // Each pair of games shares its opening, with the engines' colours swapped.
    std::vector<std::vector<Point>> openings;
    if (!match_openings(config, options, openings, error)) {
        std::cerr << "selfplay: " << error << "\n";
        return 2;
    }
    if (!openings.empty() && !options.games_given) config.games = 2 * static_cast<int>(openings.size());

    std::ofstream log, sgf;
    for (const auto& [stream, path] : {std::pair{&log, config.log_path}, std::pair{&sgf, options.sgf_path}}) {
        if (path.empty()) continue;
        stream->open(path);
        if (!*stream) {
            std::cerr << "selfplay: cannot write " << path << "\n";
            return 2;
        }
    }
    if (!options.svg_dir.empty()) {
        std::error_code failed;
        std::filesystem::create_directories(options.svg_dir, failed);
        if (failed || !std::filesystem::is_directory(options.svg_dir)) {
            std::cerr << "selfplay: cannot make the folder " << options.svg_dir << "\n";
            return 2;
        }
    }
    const std::string players[2] = {player_name(0, config), player_name(1, config)};

    int wins[2] = {}, draws = 0, late = 0, illegal = 0;
    int64_t max_reply_ms = 0;
    bool write_failed = false;
    std::vector<int> half_points;  // engine1's, game by game
    const std::vector<Point> no_opening;
    for (int i = 0; i < config.games; ++i) {
        const std::vector<Point>& opening =
            openings.empty() ? no_opening : openings[static_cast<size_t>(i / 2) % openings.size()];
        const GameResult g = play_game(config, i, opening);
        if (g.winner < 0) ++draws;
        else ++wins[g.winner];
        half_points.push_back(g.winner < 0 ? 1 : g.winner == 0 ? 2 : 0);
        late += g.late_replies;
        illegal += g.illegal_replies;
        max_reply_ms = std::max(max_reply_ms, g.max_reply_ms);
        std::cout << summary_line(i, g) << std::endl;
        if (log.is_open()) log_game(log, i, g);
        if (sgf.is_open() || !options.svg_dir.empty()) {
            const quintet::sgf::GameRecord record = game_record(g, config.size, players);
            if (sgf.is_open()) sgf << quintet::sgf::write_game(record) << std::flush;
            if (!options.svg_dir.empty()) {
                const std::string path = svg_path(options.svg_dir, i);
                std::ofstream picture(path);
                picture << quintet::pictures::board_svg(record);
                if (!picture.flush()) {
                    std::cerr << "selfplay: cannot write " << path << "\n";
                    write_failed = true;
                }
            }
        }
    }
    std::cout << "results: engine1 " << wins[0] << " engine2 " << wins[1] << " draws " << draws << " max_reply_ms "
              << max_reply_ms << " late_replies " << late << " illegal " << illegal << std::endl;
    std::cout << score_line(match_stats(wins[0], wins[1], draws)) << "\n";
    if (!openings.empty() && config.games >= 2) std::cout << pairs_line(pentanomial(half_points)) << "\n";
    std::cout << std::flush;
    if (sgf.is_open() && !sgf) {
        std::cerr << "selfplay: cannot write " << options.sgf_path << "\n";
        write_failed = true;
    }
    return write_failed ? 1 : 0;
}
