/*
 * Turns selfplay's command line into an Options value, or into an exit status when there is
 * nothing to play. Parsing fills local variables and fields of the Options directly and checks
 * each number's range; the checks that need several options together, or another program on the
 * disk, come afterwards in read_options. Each engine is then built up in layers, from the general
 * times to its own fields. The first mistake found ends the reading with one message, so later
 * checks may rely on what earlier ones refused.
 */
#include "selfplay_options.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <set>
#include <vector>

#include "tool_options.h"

namespace quintet::selfplay {
namespace {

const char* const Usage =
    "usage: selfplay --engine1 CMD --engine2 CMD [--rule RULE] [options]\n"
    "       selfplay --engine cmd=CMD [name=N] [FIELD=V ...] --engine ... [--tournament T] [options]\n"
    "       selfplay merge FILE.json ... [--json FILE]\n"
    "       selfplay --make-openings N [--rule RULE] [--opening-stones K] [--opening-bound S] [options]\n"
    "       selfplay -h | --help";

// Plain text kept by hand: the defaults, limits and exit statuses it quotes are set in code, some
// of them in read_options below, and a change there does not reach it.
const char* const About =
    "Plays games between engine programs over the protocol, refereed as a tournament manager\n"
    "does it, and prints a line per game as it ends, then the statistics. Each engine starts\n"
    "in its executable's folder, with fresh processes for every game.\n"
    "\n"
    "Engines: --engine1 CMD --engine2 CMD for a match of two, or --engine once for each\n"
    "engine with key=value fields: cmd=COMMAND (the program and its arguments; quotes and\n"
    "backslashes keep spaces, and a whole value that names a program is that program),\n"
    "name=NAME, turn_ms=T, game_ms=M (its clock for a game: INFO timeout_match, and time_left\n"
    "counted down), max_memory=BYTES (default 367001600, 350 MiB; 0 for no limit), and\n"
    "info.KEY=VALUE for any other INFO line. --each FIELD... gives every engine's defaults,\n"
    "over --turn-ms and --match-ms. An engine without a name is engine1, engine2 ...\n"
    "\n"
    "Tournaments: with more than two engines, --tournament round-robin (the default) has\n"
    "every pair play, gauntlet the first engine play each of the others; --games N is for\n"
    "each pair. The summary has a cross-table, every pair's statistics, and a rating list:\n"
    "the maximum-likelihood logistic Elo of all games together, with a 95% interval from\n"
    "the fit's curvature and the results' spread. --sprt is a test of two engines.\n"
    "\n"
    "Openings: by default a 15x15 match plays its rule's built-in openings, each twice with\n"
    "the colours swapped (a pair); --games N goes round them, or the file's, pair by pair,\n"
    "and defaults to twice their count. Each time they come round again they are turned or\n"
    "mirrored, so that the same opening does not give the same games. A file has one opening\n"
    "a line, as offsets \"dx,dy, dx,dy\" from the centre or as letters and rows \"h8i9j10\"\n"
    "(row 1 at the bottom); --shuffle plays them in an order drawn from --seed. Other sizes\n"
    "need --openings, --opening-moves or --empty-board. Paired games are judged by the pairs\n"
    "(pentanomial); games from the empty board game by game.\n"
    "\n"
    "Rules: --rule 0 freestyle (the default: five or more in a row wins), 1 standard (exactly\n"
    "five wins, six or more is no win), 4 renju (White wins with five or more, Black only with\n"
    "exactly five, and Black loses by playing a forbidden point: an overline, a double four or\n"
    "a double three); the name does too. Every engine gets it as INFO rule, the referee judges\n"
    "by it, and the records say it. Each rule has built-in openings of its own, judged\n"
    "balanced under it; openings in which a stone wins or is Black's on a forbidden point\n"
    "under the rule are refused.\n"
    "\n"
    "An engine may write MESSAGE and DEBUG lines at any time (the log keeps them, and a move's\n"
    "last MESSAGE goes to its SGF comment); its standard error is passed on, each line\n"
    "labelled with the engine and the game. It forfeits the game by answering a move request\n"
    "with ERROR or UNKNOWN, by a reply that is not a free point (or, as Black under renju, is\n"
    "a forbidden one), by no reply within its turn time (or what its game clock has left)\n"
    "plus the tolerance, or by exiting. A reply past the turn time but inside the tolerance\n"
    "is counted as over the budget. An engine that cannot start, or does not answer START\n"
    "with OK, stops the run before the first game.\n"
    "\n"
    "--concurrency C plays C games at once: each game needs a free core for honest timing.\n"
    "Each game's line comes when it ends; the log, SGF and pictures keep the game order.\n"
    "--json FILE writes every game and the summary as data, valid JSON after every game.\n"
    "--shard K/N plays the K-th of N shares of the game pairs (on N machines, say), and\n"
    "selfplay merge puts the shards' JSON files together into one summary.\n"
    "\n"
    "--sprt elo0 elo1 [alpha beta] stops as soon as the test accepts H0 (the Elo difference\n"
    "is elo0) or H1 (it is elo1); the bounds are logistic Elo, the test the generalised SPRT\n"
    "on the pairs' scores (the games' wins, draws and losses without pairs). Games still being\n"
    "played when it decides are stopped and not counted; --games is the most it plays. In a\n"
    "shard it stops nothing: merge decides on all the shards' counts.\n"
    "\n"
    "Ctrl-C, SIGTERM or SIGHUP ends the run: the engines get END and a grace, then are\n"
    "killed; the finished games are counted and written. Exit status: 0 the games were played,\n"
    "1 an engine could not play or a file could not be written, 2 a mistake in the options,\n"
    "130 after Ctrl-C, 143 after SIGTERM, 129 after SIGHUP.\n"
    "\n"
    "--make-openings N writes N openings of K stones to standard output, in the --openings\n"
    "format, that quintet's own search (built into selfplay; the engines are not used) judges\n"
    "close to even under --rule: no forced win for either side by its threat search, and a\n"
    "search score within the bound for the side to move; no stone wins or is Black's on a\n"
    "forbidden point. Random stones near the centre, from --seed; no two openings alike under\n"
    "the board's turns and reflections. Ctrl-C writes those found so far.";

// The rule as INFO rule sends it (0, 1 or 4) or its name. Other bit fields (2, 8, 9 ...) are
// refused rather than read as one of the three: the engines are sent the value the referee
// judges by, so that what they are told is what counts.
bool read_rule(const std::string& text, Rule& rule) {
    // The match is with whole one-character strings, so the subtraction below yields exactly 0, 1
    // or 4. Text such as "04" or "2" goes on to the name lookup instead.
    if (text == "0" || text == "1" || text == "4") {
        rule = rule_from_bits(text[0] - '0');
        return true;
    }
    return rule_from_name(text, rule);
}

// The path is taken as it stands, relative to the current directory, with no search of PATH.
bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// "K/N" with 1 <= K <= N <= 10000.
bool read_shard(const std::string& text, int& shard, int& shards) {
    // The first slash divides the text: "1/2/3" leaves "2/3" for the second number, which is
    // refused because its digits stop before the end.
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    // The whole text must be the number. from_chars skips no spaces and takes no plus sign, an
    // overflow sets ec, and the pointer test refuses a tail as in "3x". A minus sign is read, so
    // "-1/4" gets this far and falls to the range test.
    const auto number = [](std::string_view s, int& v) {
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && ec == std::errc{} && ptr == s.data() + s.size();
    };
    const std::string_view all(text);
    // The outputs are written before the range is tested, so after false they may hold refused
    // values: "5/4" leaves 5 and 4. The caller ends the run in that case.
    return number(all.substr(0, slash), shard) && number(all.substr(slash + 1), shards) && shards >= 1 &&
           shards <= 10000 && shard >= 1 && shard <= shards;
}

}  // namespace

// Returns -1 when the run should go on, otherwise the exit status to end with. With a status of 0
// or more the options may be only half filled and are not fit for use.
int read_options(int argc, char** argv, Options& options) {
    CLI::App app{"", "selfplay"};
    tool_options::describe(app, Usage, About);
    // A reference, so that options bound to config's fields below write straight into the caller's
    // Options.
    MatchConfig& config = options.config;
    // The parser keeps references to these locals and writes them during parse, so they must be
    // declared in this scope and outlive that call. What stays empty was not given.
    std::string commands[2];
    std::vector<std::vector<std::string>> engine_fields;
    std::vector<std::string> each_fields;
    std::vector<double> sprt;
    std::string tournament, shard, rule;
    int turn_ms = 1000;
    int64_t match_ms = 180000;
    using tool_options::whole_number;
    app.add_option("--engine1", commands[0], "engine1's command (quotes keep spaces)")->type_name("CMD");
    app.add_option("--engine2", commands[1], "engine2's command")->type_name("CMD");
    // Each --engine takes one or more fields and becomes an inner list of its own: "--engine cmd=a
    // name=A --engine cmd=b" gives two lists, of two fields and one.
    app.add_option("--engine", engine_fields, "an engine: cmd=CMD [name=N turn_ms=T game_ms=M ...]")
        ->expected(1, -1)
        ->type_name("FIELD");
    app.add_option("--each", each_fields, "every engine's defaults, the same fields but cmd and name")
        ->expected(1, -1)
        ->type_name("FIELD");
    app.add_option("--tournament", tournament, "round-robin (default) or gauntlet, for 3 engines or more")
        ->type_name("T");
    // The range begins at 1, so 0 cannot be typed; the --sprt check for shards below reads 0 as
    // not given.
    app.add_option("--games", options.games, "games for each pair of engines (with --sprt: at most)")
        ->check(whole_number(1, 1000000))
        ->type_name("N");
    app.add_option("--size", config.size, "the board's side, 6 to 30 (default 15)")
        ->check(whole_number(6, 30))
        ->type_name("S");
    app.add_option("--turn-ms", turn_ms, "time for a move (default 1000)")
        ->check(whole_number(1, 100000000))
        ->type_name("T");
    // The shift needs the 64-bit operand: a plain 1 is an int, too narrow to be shifted by 50. The
    // bound also needs match_ms to stay 64 bits wide.
    app.add_option("--match-ms,--game-ms", match_ms, "an engine's clock for a game, 0 for none (default 180000)")
        ->check(whole_number(0, int64_t{1} << 50))
        ->type_name("M");
    app.add_option("--rule", rule, "0 freestyle (default), 1 standard, 4 renju, or the name")->type_name("RULE");
    app.add_option("--tolerance-ms", config.tolerance_ms, "past a limit before a loss on time (default 1000)")
        ->check(whole_number(0, 100000000))
        ->type_name("X");
    app.add_option("--openings", options.openings_path, "openings, one a line: \"dx,dy, dx,dy\" or \"h8i9j10\"")
        ->type_name("FILE");
    // 899 is one less than the 30x30 points of the largest board. Smaller boards need the tighter
    // check after parsing, since --size may come later on the command line.
    app.add_option("--opening-moves", options.opening_moves, "K random stones near the centre, drawn for each pair")
        ->check(whole_number(1, 899))
        ->type_name("K");
    app.add_flag("--empty-board", options.empty_board, "no openings: every game from the empty board");
    app.add_flag("--shuffle", options.shuffle, "the openings in a random order drawn from --seed");
    app.add_option("--seed", options.seed, "for random openings and --shuffle (default 1)")
        ->check(whole_number(0, INT64_MAX))
        ->type_name("R");
    app.add_option("--concurrency", options.concurrency, "games at once, each needs a free core (default 1)")
        ->check(whole_number(1, 256))
        ->type_name("C");
    // Three values pass here and are refused below with a message of their own. The range is
    // shared by all the values, so the narrower one for alpha and beta is also left for later.
    app.add_option("--sprt", sprt, "stop when the test decides (logistic Elo; alpha, beta: 0.05)")
        ->expected(2, 4)
        ->check(tool_options::real_number(-10000, 10000))
        ->option_text("elo0 elo1 [alpha beta]");
    app.add_option("--draw-after", config.draw_after, "a draw once the board holds N stones (default never)")
        ->check(whole_number(1, 900))
        ->type_name("N");
    app.add_flag("--show-detail", config.show_detail, "send INFO show_detail 1: engines that know it tell more");
    app.add_option("--log", options.log_path, "the moves, and every line to and from the engines")->type_name("FILE");
    app.add_option("--sgf", options.sgf_path, "every game as an SGF game tree")->type_name("FILE");
    app.add_option("--svg", options.svg_dir, "a picture of every game: DIR/game-001.svg ...")->type_name("DIR");
    app.add_option("--json", options.json_path, "every game and the summary as JSON")->type_name("FILE");
    app.add_option("--event", options.event, "the records' event (SGF EV; default: what is played)")->type_name("TEXT");
    app.add_option("--shard", shard, "play only the K-th of N shares of the game pairs")->type_name("K/N");
    // A count above 0 is what switches the run from playing to making openings; the other fields
    // only matter then.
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
    // Nothing bound above has its final value before this call. A status of 0 or more ends the run
    // at once.
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;

    // Reports and returns 2, the exit status for a mistake in the options, so that a check can do
    // both in one return statement.
    const auto mistake = [](const std::string& what) {
        std::cerr << "selfplay: " << what << "\nrun selfplay --help for the options\n";
        return 2;
    };
    // Read ahead of the branch for making openings, because those are judged under the rule too.
    // Without --rule the value already in config stands.
    if (!rule.empty() && !read_rule(rule, config.rule))
        return mistake("--rule " + rule + ": give 0 (freestyle), 1 (standard), 4 (renju) or the name");
    // Leaves before the engine checks, so making openings needs no engine, and options about
    // engines, tournaments or --sprt are not examined.
    if (make.count > 0) {
        // The stones go in a square of side 2 * spread + 1, which must hold them all and fit on
        // the board. A spread of 1 gives 9 points, too few for 10 stones; a spread of 3 gives a
        // side of 7, too wide for a 6x6 board.
        if ((2 * make.spread + 1) * (2 * make.spread + 1) < make.stones || 2 * make.spread + 1 > config.size)
            return mistake("--opening-spread " + std::to_string(make.spread) + " leaves no room for " +
                           std::to_string(make.stones) + " stones on the " + std::to_string(config.size) + "x" +
                           std::to_string(config.size) + " board");
        return -1;
    }

    // Every engine: the runner's times, then --each, then its own fields.
    EngineEntry defaults;
    // With --turn-ms 500, --each turn_ms=800 and turn_ms=2000 on one engine, that engine gets 2000
    // and the others 800. The order of these steps decides it: each layer overwrites the one
    // before.
    defaults.turn_ms = turn_ms;
    defaults.game_ms = match_ms;
    std::string error;
    if (!apply_engine_fields(each_fields, true, defaults, error)) return mistake("--each " + error);
    // One of the two is enough to choose this form; the loop below then asks for the other.
    const bool numbered = !commands[0].empty() || !commands[1].empty();
    if (numbered && !engine_fields.empty()) return mistake("--engine1 and --engine2 do not go with --engine");
    // With no engine given in either form this branch is taken as well, so the complaint is about
    // --engine1.
    if (numbered || engine_fields.empty()) {
        for (int e = 0; e < 2; ++e) {
            const std::string option = e == 0 ? "--engine1" : "--engine2";
            EngineEntry entry = defaults;
            if (!split_command_line(commands[e], entry.argv, error)) return mistake(option + ": " + error);
            if (entry.argv.empty()) return mistake(option + " is required");
            options.engines.push_back(entry);
        }
    } else {
        for (const auto& fields : engine_fields) {
            // A fresh copy for each engine, so that one engine's fields do not carry over to the
            // next.
            EngineEntry entry = defaults;
            if (!apply_engine_fields(fields, false, entry, error)) return mistake("--engine " + error);
            // front() is valid because the parser demands at least one field for each --engine.
            if (entry.argv.empty()) return mistake("--engine " + fields.front() + " ...: cmd= is required");
            options.engines.push_back(entry);
        }
        // Only this form needs the count checked: the numbered one adds exactly two engines or
        // fails.
        if (options.engines.size() < 2) return mistake("--engine is needed once for each engine, twice at least");
    }
    std::set<std::string> names;
    for (size_t e = 0; e < options.engines.size(); ++e) {
        EngineEntry& entry = options.engines[e];
        // Numbers follow the position among all engines, named or not. An unnamed second engine is
        // engine2, and it clashes with a first one given name=engine2, which the set below
        // refuses.
        entry.label = entry.name.empty() ? "engine" + std::to_string(e + 1) : entry.name;
        if (!names.insert(entry.label).second) return mistake("two engines are called " + entry.label);
        // argv[0] exists, since both forms refused an empty command above.
        if (!executable(entry.argv[0]))
            return mistake((numbered ? "--engine" + std::to_string(e + 1) : "--engine " + entry.label) +
                           ": cannot execute " + entry.argv[0]);
    }

    const size_t count = options.engines.size();
    // The name is checked before two engines override it, so a misspelt tournament is refused even
    // where the format would be Match anyway.
    if (tournament.empty() || tournament == "round-robin") options.format = Format::RoundRobin;
    else if (tournament == "gauntlet") options.format = Format::Gauntlet;
    else return mistake("--tournament: " + tournament + " is not round-robin or gauntlet");
    if (count == 2) options.format = Format::Match;

    // Counts the sources of openings that were asked for. More than one is a contradiction; none
    // means the built-in openings, which limits the board to 15x15.
    const int ways =
        (options.openings_path.empty() ? 0 : 1) + (options.opening_moves > 0 ? 1 : 0) + (options.empty_board ? 1 : 0);
    if (ways > 1) return mistake("--openings, --opening-moves and --empty-board do not go together");
    if (ways == 0 && config.size != 15)
        return mistake(
            "there are built-in openings for 15x15 only: give --openings FILE, --opening-moves K or "
            "--empty-board");
    // On a 15x15 board 224 stones pass and 225 are refused, as they would leave no move to play.
    if (options.opening_moves >= config.size * config.size)
        return mistake("--opening-moves must leave the board with an empty point");
    if (!shard.empty() && !read_shard(shard, options.shard, options.shards))
        return mistake("--shard " + shard + ": give K/N, the K-th of N shares, 1 <= K <= N");
    if (!sprt.empty()) {
        // Starts from the type's own alpha and beta, which stand when only the two Elo values are
        // given.
        SprtTest test;
        test.elo0 = sprt[0];
        test.elo1 = sprt[1];
        if (sprt.size() >= 3) test.alpha = sprt[2];
        if (sprt.size() >= 4) test.beta = sprt[3];
        if (sprt.size() == 3) return mistake("--sprt takes elo0 elo1, or elo0 elo1 alpha beta");
        // Written as a negated comparison, here and for alpha and beta, so that a NaN, which
        // compares false with everything, is refused too.
        if (!(test.elo0 < test.elo1)) return mistake("--sprt: elo0 must be below elo1");
        if (!(test.alpha > 0 && test.alpha < 0.5 && test.beta > 0 && test.beta < 0.5))
            return mistake("--sprt: alpha and beta must be above 0 and below 0.5");
        if (count != 2) return mistake("--sprt tests two engines, not " + std::to_string(count));
        // In a shard the test does not end the run, so a number of games has to. A shard of 1/1 is
        // the whole run and is exempt.
        if (options.shards > 1 && options.games == 0)
            return mistake("--sprt in a shard stops nothing: give --games, the most the run plays");
        // Set only once every check on the test has passed.
        options.sprt = test;
    }
    return -1;
}

}  // namespace quintet::selfplay
