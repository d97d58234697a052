// solver_bench: times the threat solver on a fixed set of positions with forced wins, taken
// from games between engines (the shortest of 11 to 33 plies; the first proofs found, with
// --any-length, of 11 to 41), in alternating rounds (the machine may be shared: each round
// solves every position once, and the medians are compared), and prints each position's
// median time, its nodes and nodes per second, then the totals.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "solver.h"
#include "tool_options.h"

using namespace quintet;
using namespace quintet::solver;

namespace {

struct BenchPosition {
    const char* name;
    const char* moves;  // in turn from Black on 15x15; the side to move wins
};

// The example and benchmark entries are two games, each cut at several lengths: example-12 is the
// first 12 moves of example-18. The number of moves fixes who is to move, so selfplay-c with its 9
// moves is White's and the others are Black's.
const BenchPosition Positions[] = {
    {"example-18", "6,7 6,8 8,8 7,7 8,6 5,9 5,6 8,9 7,6 3,11 4,10 6,6 4,7 4,9 4,5 3,4 8,5 9,4"},
    {"example-14", "6,7 6,8 8,8 7,7 8,6 5,9 5,6 8,9 7,6 3,11 4,10 6,6 4,7 4,9"},
    {"example-12", "6,7 6,8 8,8 7,7 8,6 5,9 5,6 8,9 7,6 3,11 4,10 6,6"},
    {"benchmark-20", "6,8 6,7 8,8 7,6 9,7 7,9 8,6 5,9 7,8 9,8 7,5 10,8 8,7 8,5 5,8 4,8 6,9 5,10 9,5 3,7"},
    {"benchmark-12", "6,8 6,7 8,8 7,6 9,7 7,9 8,6 5,9 7,8 9,8 7,5 10,8"},
    {"benchmark-10", "6,8 6,7 8,8 7,6 9,7 7,9 8,6 5,9 7,8 9,8"},
    {"selfplay-a", "7,6 8,6 8,7 7,7 6,8 9,5"},
    {"selfplay-b", "6,8 8,7 7,7 7,6 6,5 6,9 7,8 9,8"},
    {"selfplay-c", "8,8 7,6 6,6 7,7 9,7 7,5 7,8 6,8 10,8"},
};

// std::stoi stops at the comma, so "10,8" gives 10 from the whole word and 8 from the part after
// the comma. The table's format is relied on: a word that does not start with a digit would make
// it throw.
std::vector<std::pair<int, int>> moves_of(const char* text) {
    std::vector<std::pair<int, int>> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) out.emplace_back(std::stoi(w), std::stoi(w.substr(w.find(',') + 1)));
    return out;
}

// Takes its own copy, so sorting leaves the caller's times in round order. 9, 1, 5 gives 5; 1, 3,
// 5, 9 gives 4, the mean of the middle two. The list must not be empty, which --rounds ensures
// with its minimum of 1.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"", "solver_bench"};
    int rounds = 3;
    bool any_length = false;
    SolveBudget budget;
    // Ten times the nodes and twenty times the milliseconds of SolveBudget's defaults, leaving
    // more room to finish the proofs and look for shorter ones.
    budget.nodes = 20000000;
    budget.ms = 60000;
    tool_options::describe(
        app, "usage: solver_bench [options]",
        "Solves a fixed set of positions with forced wins of 11 to 33 plies in alternating rounds and "
        "prints,\nfor each, the median time, the nodes, the nodes per second, the verdict and its length; "
        "then the totals.\nWithout --any-length each solve also looks for the shortest proof.");
    app.add_option("--rounds", rounds, "rounds (each solves every position once)")
        ->check(tool_options::whole_number(1, 100))
        ->capture_default_str();
    app.add_option("--nodes", budget.nodes, "the budget of each solve in nodes")
        ->check(tool_options::whole_number(1, 4000000000))
        ->capture_default_str();
    app.add_flag("--any-length", any_length, "stop at the first proof instead of looking for the shortest");
    std::string rule_word = "freestyle";
    app.add_option("--rule", rule_word,
                   "solve the positions under freestyle, standard or renju (their wins were found under freestyle: "
                   "under another rule some are other verdicts)")
        ->check(CLI::IsMember({"freestyle", "standard", "renju"}))
        ->capture_default_str();
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;
    budget.shortest = !any_length;
    Rule rule = Rule::Freestyle;
    rule_from_name(rule_word, rule);

    const size_t n = std::size(Positions);
    std::vector<std::vector<double>> ms(n);
    std::vector<SolveResult> last(n);
    // One Solver serves all rounds, so the table is made once and only cleared afterwards. The
    // very first solve also pays for making it; with three or more rounds the median keeps that
    // single slow sample from setting the first position's time.
    Solver solver;
    // Rounds are the outer loop, so a slow spell of the machine is spread over several positions
    // instead of spoiling all samples of one.
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < n; ++i) {
            const SolvePosition p = position_after(15, moves_of(Positions[i].moves));
            std::string error;
            // The clock starts after the position is built, so parsing the moves is not timed;
            // clearing the table and setting up the board inside solve are.
            const auto start = std::chrono::steady_clock::now();
            // A refused position ends the whole run, since totals without it could not be compared
            // with those of other runs.
            if (!solve(solver, p, rule, budget, last[i], error)) {
                std::fprintf(stderr, "solver_bench: %s: %s\n", Positions[i].name, error.c_str());
                return 1;
            }
            ms[i].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    double total_ms = 0;
    uint64_t total_nodes = 0;
    for (size_t i = 0; i < n; ++i) {
        // Nodes, verdict and length come from the last round, while the time is the median of all
        // rounds.
        const SolveResult& r = last[i];
        const double m = median(ms[i]);
        total_ms += m;
        total_nodes += r.nodes;
        // m is in milliseconds, hence the division by 1000: 50000 nodes in 250 ms print as 200000
        // nodes/s. A median of 0 prints 0 instead of dividing by it. The blank string is as wide
        // as " (shortest)", which keeps the columns aligned.
        std::printf("%-13s %-7s %3d plies%s  %9llu nodes  %8.1f ms  %9.0f nodes/s\n", Positions[i].name,
                    verdict_name(r.verdict), r.plies, r.shortest ? " (shortest)" : "           ",
                    static_cast<unsigned long long>(r.nodes), m, m > 0 ? r.nodes / (m / 1000) : 0.0);
    }
    // The total time is a sum of medians, one for each position, not the time the run took.
    std::printf("total: %llu nodes, %.1f ms (medians of %d rounds), %.0f nodes/s\n",
                static_cast<unsigned long long>(total_nodes), total_ms, rounds,
                total_ms > 0 ? total_nodes / (total_ms / 1000) : 0.0);
    return 0;
}
