#include "selfplay_options.h"

#include <unistd.h>

#include <cmath>
#include <vector>

#include "child_process.h"
#include "tool_options.h"

namespace quintet::selfplay {
namespace {

const char* const Usage =
    "usage: selfplay --engine1 CMD --engine2 CMD [options]\n"
    "       selfplay --make-openings N [--opening-stones K] [--opening-bound S] [options]\n"
    "       selfplay -h | --help";

const char* const About =
    "Plays games between two engine programs over the protocol, refereed as a tournament\n"
    "manager does it, and prints a line per game with the score so far, then the match's\n"
    "statistics. CMD is an executable's path followed by its arguments, split on spaces (no\n"
    "shell); each engine starts in its executable's folder, with two fresh processes a game.\n"
    "\n"
    "Openings: by default a 15x15 match plays the built-in openings, each twice with the\n"
    "colours swapped (a pair); --games N goes round them, or the file's, pair by pair, and\n"
    "defaults to twice their count. Other sizes need --openings, --opening-moves or\n"
    "--empty-board. Paired games are judged by the pairs (pentanomial): an opening's bias\n"
    "cancels inside its pair. Games from the empty board are judged game by game.\n"
    "\n"
    "An engine may write MESSAGE and DEBUG lines at any time (they go to the log, and a move's\n"
    "last MESSAGE to its SGF comment). It forfeits the game by answering a move request with\n"
    "ERROR or UNKNOWN, by a reply that is not a free point, by no reply within the turn time\n"
    "(or the match clock) plus the tolerance, or by exiting. An engine that cannot start, or\n"
    "does not answer START with OK, stops the match before the first game.\n"
    "\n"
    "--concurrency C plays C games at once: each game needs a free core for honest timing.\n"
    "Results come out in game order whatever order the games finish in.\n"
    "\n"
    "--sprt elo0 elo1 [alpha beta] stops as soon as the test accepts H0 (the Elo difference\n"
    "is elo0) or H1 (it is elo1); the bounds are logistic Elo, the test the generalised SPRT\n"
    "on the pairs' scores (the games' wins, draws and losses without pairs). Games still being\n"
    "played when it decides are stopped and not counted; --games is the most it plays.\n"
    "\n"
    "Ctrl-C, SIGTERM or SIGHUP ends the match: the engines get END and a grace, then are\n"
    "killed; the finished games are counted and written. Exit status: 0 the match was played,\n"
    "1 an engine could not play or a file could not be written, 2 a mistake in the options,\n"
    "130 after Ctrl-C, 143 after SIGTERM, 129 after SIGHUP.\n"
    "\n"
    "--make-openings N writes N openings of K stones to standard output, in the --openings\n"
    "format, that quintet's own search (built into selfplay; the engines are not used) judges\n"
    "close to even: no forced win for either side by its threat search, and a search score\n"
    "within the bound for the side to move. Random stones near the centre, from --seed;\n"
    "no two openings alike under the board's turns and reflections.";

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

int read_options(int argc, char** argv, Options& options) {
    CLI::App app{"", "selfplay"};
    tool_options::describe(app, Usage, About);
    MatchConfig& config = options.config;
    std::string commands[2];
    std::vector<double> sprt;
    using tool_options::whole_number;
    app.add_option("--engine1", commands[0], "engine1's command")->type_name("CMD");
    app.add_option("--engine2", commands[1], "engine2's command")->type_name("CMD");
    app.add_option("--games", options.games, "games to play (with --sprt: at most)")
        ->check(whole_number(1, 1000000))
        ->type_name("N");
    app.add_option("--size", config.size, "the board's side, 6 to 30 (default 15)")
        ->check(whole_number(6, 30))
        ->type_name("S");
    app.add_option("--turn-ms", config.turn_ms, "time for a move (default 1000)")
        ->check(whole_number(1, 100000000))
        ->type_name("T");
    app.add_option("--match-ms", config.match_ms, "an engine's match clock, 0 for none (default 180000)")
        ->check(whole_number(0, int64_t{1} << 50))
        ->type_name("M");
    app.add_option("--tolerance-ms", config.tolerance_ms, "past a limit before a loss on time (default 1000)")
        ->check(whole_number(0, 100000000))
        ->type_name("X");
    app.add_option("--openings", options.openings_path, "openings, one a line: \"dx,dy, dx,dy, ...\" from the centre")
        ->type_name("FILE");
    app.add_option("--opening-moves", options.opening_moves, "K random stones near the centre, drawn for each pair")
        ->check(whole_number(1, 899))
        ->type_name("K");
    app.add_flag("--empty-board", options.empty_board, "no openings: every game from the empty board");
    app.add_option("--seed", options.seed, "for random openings (default 1)")
        ->check(whole_number(0, INT64_MAX))
        ->type_name("R");
    app.add_option("--concurrency", options.concurrency, "games at once, each needs a free core (default 1)")
        ->check(whole_number(1, 256))
        ->type_name("C");
    app.add_option("--sprt", sprt, "stop when the test decides (logistic Elo; alpha, beta: 0.05)")
        ->expected(2, 4)
        ->check(tool_options::real_number(-10000, 10000))
        ->option_text("elo0 elo1 [alpha beta]");
    app.add_flag("--show-detail", config.show_detail, "send INFO show_detail 1: engines that know it tell more");
    app.add_option("--log", options.log_path, "the moves with their reply times and what the engines said")
        ->type_name("FILE");
    app.add_option("--sgf", options.sgf_path, "every game as an SGF game tree")->type_name("FILE");
    app.add_option("--svg", options.svg_dir, "a picture of every game: DIR/game-001.svg ...")->type_name("DIR");
    OpeningsRequest& make = options.make_openings;
    app.add_option("--make-openings", make.count, "write N balanced openings instead of playing")
        ->check(whole_number(1, 100000))
        ->type_name("N");
    app.add_option("--opening-stones", make.stones, "stones in each opening made (default 4)")
        ->check(whole_number(1, 20))
        ->type_name("K");
    app.add_option("--opening-spread", make.spread, "stones within this many points of the centre (default 2)")
        ->check(whole_number(1, 7))
        ->type_name("R");
    app.add_option("--opening-depth", make.depth, "depth of the search that scores an opening (default 5)")
        ->check(whole_number(1, 12))
        ->type_name("D");
    app.add_option("--opening-bound", make.bound, "the largest search score kept, either side (default 100)")
        ->check(whole_number(0, 100000))
        ->type_name("S");
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;

    const auto mistake = [](const std::string& what) {
        std::cerr << "selfplay: " << what << "\nrun selfplay --help for the options\n";
        return 2;
    };
    if (make.count > 0) {
        if ((2 * make.spread + 1) * (2 * make.spread + 1) < make.stones || 2 * make.spread + 1 > config.size)
            return mistake("--opening-spread " + std::to_string(make.spread) + " leaves no room for " +
                           std::to_string(make.stones) + " stones on the " + std::to_string(config.size) + "x" +
                           std::to_string(config.size) + " board");
        return -1;
    }
    for (int e = 0; e < 2; ++e) {
        const std::string option = e == 0 ? "--engine1" : "--engine2";
        config.engine_argv[e] = split_command(commands[e]);
        if (config.engine_argv[e].empty()) return mistake(option + " is required");
        if (!executable(config.engine_argv[e][0]))
            return mistake(option + ": cannot execute " + config.engine_argv[e][0]);
    }
    const int ways =
        (options.openings_path.empty() ? 0 : 1) + (options.opening_moves > 0 ? 1 : 0) + (options.empty_board ? 1 : 0);
    if (ways > 1) return mistake("--openings, --opening-moves and --empty-board do not go together");
    if (ways == 0 && config.size != 15)
        return mistake(
            "there are built-in openings for 15x15 only: give --openings FILE, --opening-moves K or "
            "--empty-board");
    if (options.opening_moves >= config.size * config.size)
        return mistake("--opening-moves must leave the board with an empty point");
    if (!sprt.empty()) {
        SprtTest test;
        test.elo0 = sprt[0];
        test.elo1 = sprt[1];
        if (sprt.size() >= 3) test.alpha = sprt[2];
        if (sprt.size() >= 4) test.beta = sprt[3];
        if (sprt.size() == 3) return mistake("--sprt takes elo0 elo1, or elo0 elo1 alpha beta");
        if (!(test.elo0 < test.elo1)) return mistake("--sprt: elo0 must be below elo1");
        if (!(test.alpha > 0 && test.alpha < 0.5 && test.beta > 0 && test.beta < 0.5))
            return mistake("--sprt: alpha and beta must be above 0 and below 0.5");
        options.sprt = test;
    }
    return -1;
}

}  // namespace quintet::selfplay
