// selfplay: a match between two engine programs over the protocol, refereed as a
// tournament manager does it. Prints one line per game and a results line; the move
// lists with reply times go to the --log file.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "child_process.h"
#include "match_board.h"
#include "selfplay_game.h"

using namespace quintet::selfplay;
using quintet::split_command;

namespace {

const char* const Usage =
    "usage: selfplay [--games N] [--size S] [--turn-ms T] [--match-ms M] [--tolerance-ms X]\n"
    "                [--opening-moves K] [--seed R] [--log FILE] --engine1 CMD --engine2 CMD\n"
    "       selfplay -h | --help\n"
    "  Plays N games between two engine programs over the protocol and prints a line per game\n"
    "  and a results line; the log file gets the moves with their reply times.\n"
    "  CMD is an executable's path followed by its arguments, split on spaces (no shell).\n"
    "  defaults: 2 games, size 15, 1000 ms a turn, 180000 ms a match (0: no match clock),\n"
    "  1000 ms tolerance, no opening, seed 1.\n";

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
bool parse_options(int argc, char** argv, MatchConfig& config, bool& help, std::string& error) {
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
        if (name == "--games") ok = parse_number(value, 1, 100000, config.games);
        else if (name == "--size") ok = parse_number(value, 6, 30, config.size);
        else if (name == "--turn-ms") ok = parse_number(value, 1, 100000000, config.turn_ms);
        else if (name == "--match-ms") ok = parse_number<int64_t>(value, 0, int64_t{1} << 50, config.match_ms);
        else if (name == "--tolerance-ms") ok = parse_number(value, 0, 100000000, config.tolerance_ms);
        else if (name == "--opening-moves") ok = parse_number(value, 0, 899, config.opening_moves);
        else if (name == "--seed") ok = parse_number<uint64_t>(value, 0, UINT64_MAX, config.seed);
        else if (name == "--log") config.log_path = value;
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

}  // namespace

int main(int argc, char** argv) {
    MatchConfig config;
    bool help = false;
    std::string error;
    if (!parse_options(argc, argv, config, help, error)) {
        std::cerr << "selfplay: " << error << "\n" << Usage;
        return 2;
    }
    if (help) {
        std::cout << Usage;
        return 0;
    }
    std::ofstream log;
    if (!config.log_path.empty()) {
        log.open(config.log_path);
        if (!log) {
            std::cerr << "selfplay: cannot write " << config.log_path << "\n";
            return 2;
        }
    }

    int wins[2] = {}, draws = 0, late = 0, illegal = 0;
    int64_t max_reply_ms = 0;
    // Each pair of games shares its opening, with the engines' colours swapped. All are drawn
    // before the first game, so an opening that cannot be drawn is a usage error, not a stop midway.
    std::vector<std::vector<Point>> openings((config.games + 1) / 2);
    for (size_t pair = 0; pair < openings.size() && config.opening_moves > 0; ++pair) {
        openings[pair] = random_opening(config.size, config.opening_moves, config.seed, pair);
        if (openings[pair].empty()) {
            std::cerr << "selfplay: cannot draw an opening of " << config.opening_moves << " stones without a five\n";
            return 2;
        }
    }
    for (int i = 0; i < config.games; ++i) {
        const GameResult g = play_game(config, i, openings[static_cast<size_t>(i / 2)]);
        if (g.winner < 0) ++draws;
        else ++wins[g.winner];
        late += g.late_replies;
        illegal += g.illegal_replies;
        max_reply_ms = std::max(max_reply_ms, g.max_reply_ms);
        std::cout << summary_line(i, g) << std::endl;
        if (log.is_open()) log_game(log, i, g);
    }
    std::cout << "results: engine1 " << wins[0] << " engine2 " << wins[1] << " draws " << draws << " max_reply_ms "
              << max_reply_ms << " late_replies " << late << " illegal " << illegal << std::endl;
    return 0;
}
