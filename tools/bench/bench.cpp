// Searches a fixed list of positions from empty tables and prints the node count
// (alpha-beta plus threat-search calls), which is a signature of the search.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "bench_positions.h"
#include "protocol/settings.h"
#include "tool_options.h"
#include "tool_support.h"

using namespace quintet;

namespace {

// Handed to describe() in main as the longer text beside the usage line.
const char* const About =
    "Searches the fixed benchmark positions from empty tables and prints, for each, its move,\n"
    "depth, nodes and time, then \"bench: nodes N ms M nodes/s R\". The node count of the\n"
    "default list under freestyle is a signature of the search.";

}  // namespace

// Exit status tells a script what happened: 0 when the run finished and no expected total was
// contradicted, 1 when the total differs from --expect-nodes, 2 for a bad list name, a number
// beyond the list or a position that cannot be set up. Other statuses come straight from the
// option parser.
int main(int argc, char** argv) {
    CLI::App app{"", "bench"};
    tool_options::describe(
        app, "usage: bench [big] [--rule N] [--expect-nodes N] [--only i,j,...]\n       bench -h | --help", About);
    std::string list;
    uint64_t expected = 0;
    std::vector<int> only;
    app.add_option("big", list, "the middle games on 20x20 and 30x30 boards instead, to time big boards")
        ->type_name("");
    // The option pointer is kept because it later tells whether the option was given at all. The
    // value alone could not, since 0 is an accepted argument.
    auto* expect = app.add_option("--expect-nodes", expected, "exit 1 when the node total differs from N")
                       ->check(tool_options::whole_number(0, INT64_MAX))
                       ->type_name("N");
    int rule_bits = 0;
    app.add_option("--rule", rule_bits, "search under rule N: 0 freestyle (the default), 1 standard, 4 renju")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A CLI11 validator reports success with an empty string; other text becomes the
                // error message.
                return text == "0" || text == "1" || text == "4" ? "" : text + " is not 0, 1 or 4";
            },
            "", "rule"))
        ->type_name("N");
    // The list is known only once `big` is read: the range is checked below.
    app.add_option("--only", only, "search only the listed positions (numbered from 1)")
        ->delimiter(',')
        ->check(tool_options::whole_number(1, 1000))
        ->option_text("i,j,...");
    // A negative status means carry on. Zero or more ends the program here with that status.
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;
    if (!list.empty() && list != "big") {
        std::fprintf(stderr, "bench: unexpected argument %s\nrun bench --help for the options\n", list.c_str());
        return 2;
    }
    const std::span<const BenchPosition> positions = list == "big" ? std::span<const BenchPosition>(BigBenchPositions)
                                                                   : std::span<const BenchPosition>(BenchPositions);
    // Numbers start at 1, so one equal to the list's size is still valid. The parser has already
    // refused values below 1, which keeps the cast to size_t from wrapping.
    for (const int i : only) {
        if (static_cast<size_t>(i) > positions.size()) {
            std::fprintf(stderr, "bench: --only %d: there are %zu positions\nrun bench --help for the options\n", i,
                         positions.size());
            return 2;
        }
    }

    // The reset comes first, as it would otherwise undo the rule chosen on the command line.
    reset_settings_to_defaults();
    settings.rule = rule_from_bits(rule_bits);
    static Position pos;
    uint64_t total_nodes = 0;
    int64_t total_ms = 0;
    int index = 0;
    for (const BenchPosition& bp : positions) {
        // Counted before the filter, so a position keeps its number under --only: with --only 3
        // the one printed line starts with 3.
        ++index;
        if (!only.empty() && std::find(only.begin(), only.end(), index) == only.end()) continue;
        // Set before the moves are played, because the boards in a list can differ in size.
        settings.board_size = bp.board_size;
        std::string error;
        if (!play_move_list(pos, bp.moves, error)) {
            std::fprintf(stderr, "bench position %s: %s\n", bp.name, error.c_str());
            return 2;
        }
        const ThinkResult r = think(pos);
        const uint64_t nodes = r.ab_calls + r.ts_calls;
        total_nodes += nodes;
        total_ms += r.ms;
        // The temporary string behind c_str() lives until the whole printf call ends, so the
        // pointer stays valid while it is printed.
        std::printf("%2d %-24s move %s depth %d nodes %" PRIu64 " ms %" PRId64 "\n", index, bp.name,
                    r.move ? (std::to_string(r.move->x) + "," + std::to_string(r.move->y)).c_str() : "none", r.depth,
                    nodes, r.ms);
        // Shows each result as soon as its search ends, even when the output goes to a pipe or a
        // file.
        std::fflush(stdout);
    }
    // 3,000,000 nodes in 1,500 ms give 2,000,000 per second. A total of 0 ms gives a rate of 0
    // instead of a division by zero.
    const double rate = total_ms > 0 ? 1000.0 * static_cast<double>(total_nodes) / static_cast<double>(total_ms) : 0.0;
    std::printf("bench: nodes %" PRIu64 " ms %" PRId64 " nodes/s %.0f\n", total_nodes, total_ms, rate);
    // The total covers just the positions searched, so with --only the expected number must be
    // that of the same selection.
    if (*expect && expected != total_nodes) {
        std::fprintf(stderr, "bench signature changed: expected %" PRIu64 " nodes, searched %" PRIu64 "\n", expected,
                     total_nodes);
        return 1;
    }
    return 0;
}
