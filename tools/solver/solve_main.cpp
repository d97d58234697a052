// solve: proves whether the side to move of a position wins by force, is lost, or neither is
// known within the budget; prints the verdict and the proof as text or JSON.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <iterator>

#include "position_input.h"
#include "proof_checker.h"
#include "proof_json.h"
#include "solver.h"
#include "tool_options.h"

using namespace quintet;
using namespace quintet::solver;

namespace {

// Errors go to standard error, so they never mix with the verdict or the JSON on standard output,
// and the 1 returned here becomes main's exit status.
int fail(const std::string& why) {
    std::cerr << "solve: " << why << "\n";
    return 1;
}

}  // namespace

// Runs in one pass: options, position text, rule, side to move, solve, optional check, output.
// Input that is refused ends the run through fail, so a result is printed only after solve has
// returned true. A failed check does not stop the output; it changes the exit status.
int main(int argc, char** argv) {
    CLI::App app{"", "solve"};
    std::string input, rule_word, to_move;
    int size = 15;
    // -1 lies outside the 0 to 900 that --at accepts, so it can stand for "option not given",
    // which means the whole record.
    int at = -1;
    bool json = false, any_length = false, check = false;
    // The budget options below write straight into this struct, so SolveBudget's own initialisers
    // are the defaults, and capture_default_str shows them in the help: 2000000 nodes, 3000 ms.
    SolveBudget budget;
    tool_options::describe(
        app, "usage: solve [options] [POSITION]",
        "Proves that the side to move wins by force, proves that it is lost, or says it does not know, by threat\n"
        "sequences (fives, fours, open and broken threes) with every reply that could hold at each defence, the\n"
        "defender's own fours among them. What the budget cuts off is unknown, never a verdict. A win comes with\n"
        "its proof: the attacker's moves and the answer to every defence, down to a five; a loss with the answer\n"
        "to every move that could matter. POSITION is a move list \"x,y x,y ...\" in protocol coordinates, played\n"
        "in turn from Black, SGF (the first game: its setup stones, then its moves), or a drawing of the board: a\n"
        "row of '.', 'X' (Black) and 'O' (White) for each y from the top, x from the left; Black moves first in a\n"
        "drawing when the two have as many stones (--to-move says otherwise). Exit status 0 when solved\n"
        "(whatever the verdict), 1 for a position or rule it refuses, 2 for bad options, 3 when --check finds the\n"
        "proof wrong. Under standard only exactly five wins; under renju Black wins only with exactly five and\n"
        "never plays a forbidden point (an overline, a double four, a double three), and White wins with five or\n"
        "more, also through a four whose five-point Black may not take.");
    using tool_options::whole_number;
    app.add_option("POSITION", input, "the position; '-' or none: standard input")->type_name("FILE");
    app.add_option("--size", size, "board size of a move list (an SGF record has its own)")
        ->check(whole_number(6, 30))
        ->type_name("N")
        ->capture_default_str();
    // 900 is 30 times 30, the points of the largest board allowed. 0 is a valid value and differs
    // from leaving the option out.
    app.add_option("--at", at, "the position after the first N moves of the record (default: all)")
        ->check(whole_number(0, 900))
        ->type_name("N");
    app.add_option("--to-move", to_move, "B or W: the side to move, in place of the one the stones give")
        ->check(CLI::IsMember({"B", "W"}))
        ->type_name("SIDE");
    app.add_option("--rule", rule_word,
                   "freestyle (five or more wins), standard (exactly five) or renju (Black: exactly five and no "
                   "forbidden point; White: five or more); default: an SGF record's RU, else freestyle")
        ->check(CLI::IsMember({"freestyle", "standard", "renju"}))
        ->type_name("RULE");
    app.add_option("--nodes", budget.nodes, "the budget in search nodes")
        ->check(whole_number(1, 4000000000))
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--ms", budget.ms, "the budget in milliseconds")
        ->check(whole_number(1, 3600000))
        ->type_name("MS")
        ->capture_default_str();
    app.add_option("--max-plies", budget.max_plies, "the longest win looked for, in plies")
        ->check(whole_number(1, 400))
        ->type_name("P")
        ->capture_default_str();
    app.add_option("--table-mb", budget.table_mb, "the proof table's size")
        ->check(whole_number(1, 4096))
        ->type_name("MB")
        ->capture_default_str();
    app.add_flag("--any-length", any_length, "stop at the first proof instead of looking for shorter ones");
    app.add_flag("--json", json, "print the result as JSON (described in tools/solver/README.md)");
    app.add_flag("--check", check, "replay the proof with the proof checker and say whether it holds");
    // A negative status means the run goes on; zero or more is an exit status to return at once.
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;
    budget.shortest = !any_length;

    std::string text, error, record_rule;
    if (input.empty() || input == "-") {
        // istreambuf_iterator skips no whitespace, so the line breaks that separate the rows of a
        // drawn board are kept.
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(input, std::ios::binary);
        if (!in) return fail("cannot read " + input);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    SolvePosition position;
    if (!read_position(text, size, at, position, error, &record_rule)) return fail(error);
    Rule rule = Rule::Freestyle;
    // --rule wins over the record's own rule. An empty record_rule gives freestyle, while a word
    // that cannot be read stops the run, so no verdict is given under a rule that was merely
    // assumed.
    if (!rule_word.empty()) {
        rule_from_name(rule_word, rule);
    } else if (!rule_from_record(record_rule, rule)) {
        return fail("the record's rule RU[" + record_rule + "] is none the solver knows: --rule says which");
    }
    // Applied after the position is read, so that it replaces the side the stones gave; 1 is Black
    // and -1 is White.
    if (!to_move.empty()) position.to_move = to_move == "B" ? 1 : -1;
    Solver solver;
    SolveResult result;
    if (!solve(solver, position, rule, budget, result, error)) return fail(error);
    // One document serves both the checker and the --json output, so the proof that is checked is
    // the proof as printed there. The text output is made from result instead.
    const nlohmann::json document = result_json(position, rule, budget, result);
    int status = 0;
    std::string check_words;
    // An unknown verdict has no proof to replay, so --check then adds no words and the status
    // stays 0.
    if (check && result.verdict != Verdict::Unknown) {
        // The checker takes the stones in its own type, with the size, the side to move and the
        // JSON; the solver's board and table are not passed to it.
        std::vector<proof_check::CheckStone> stones;
        for (const Stone& s : position.stones) stones.push_back(proof_check::CheckStone{s.x, s.y, s.colour});
        const proof_check::CheckResult c = proof_check::check_result(position.size, stones, position.to_move, document);
        check_words = c.ok
                          ? "the proof checker replayed the proof: it holds (" + std::to_string(c.nodes) + " positions)"
                          : "the proof checker refuses the proof: " + c.error;
        // The refused result is still printed below with the checker's reason; status 3 lets a
        // script tell it from one that holds.
        if (!c.ok) status = 3;
    }
    if (json) {
        nlohmann::json out = document;
        // The key is present only when a check ran, so readers of the JSON must treat it as
        // optional.
        if (!check_words.empty()) out["check"] = check_words;
        std::cout << out.dump() << "\n";
    } else {
        std::cout << result_text(result);
        if (!check_words.empty()) std::cout << check_words << "\n";
    }
    return status;
}
