// The engine's view of positions given on stdin, one line of output per verb (see Usage).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "position/position.h"
#include "protocol/settings.h"
#include "search/move_order.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "board_text.h"
#include "tool_support.h"
#include "threats/threat_search.h"
#include "protocol/turn_driver.h"

using namespace quintet;

namespace {

// A printf format: the smallest and the largest board size.
const char* const Usage =
    "usage: inspect < INPUT\n"
    "       inspect -h | --help\n"
    "  Reads a board size (%d to %d) on the first line, then one verb per line, and prints one\n"
    "  line per verb (board prints a picture):\n"
    "    moves x,y x,y ...  reset, play the moves (colours alternate from +1), print\n"
    "                       \"threats P1: ... | P2: ... | hash <hex> | move_count n\"\n"
    "    roots              the turn driver's root list, scored and filtered, unsorted\n"
    "    nodes              the node list the search builds on a cache miss\n"
    "    threat             threat search for the side to move, from empty tables\n"
    "    think              the turn driver's move from empty tables, clock never binding\n"
    "    board              the position as a grid: a heading line, then x across and y down,\n"
    "                       X first player, O second, . empty, the last stone as [X] or [O]\n";

void print_summary(const ThreatSummary& s) {
    for (int k = 0; k < ThreatKindCount; ++k) std::printf("%s%d", k == 0 ? "" : " ", static_cast<int>(s[k]));
}

void print_list(const char* verb, const MoveList& list) {
    std::printf("%s", verb);
    for (const ScoredMove& m : list) std::printf(" %d,%d:%d", m.move.x, m.move.y, m.score);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(Usage, MinBoardSize, MaxBoardSize);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "inspect: takes no arguments but -h or --help\n");
        std::fprintf(stderr, Usage, MinBoardSize, MaxBoardSize);
        return 2;
    }
    reset_settings_to_defaults();
    std::string line;
    if (!std::getline(std::cin, line)) return 1;
    const int size = std::atoi(line.c_str());
    if (size < MinBoardSize || size > MaxBoardSize) {
        std::printf("error board size %s\n", line.c_str());
        return 1;
    }
    settings.board_size = size;
    static Position pos;
    clear(pos);

    while (std::getline(std::cin, line)) {
        std::istringstream args(line);
        std::string verb;
        if (!(args >> verb)) continue;
        if (verb == "moves") {
            std::string rest;
            std::getline(args, rest);
            std::string error;
            if (!play_move_list(pos, rest, error)) {
                std::printf("error %s\n", error.c_str());
                continue;
            }
            std::printf("threats P1: ");
            print_summary(pos.threats[0]);
            std::printf(" | P2: ");
            print_summary(pos.threats[1]);
            std::printf(" | hash %016" PRIx64 " | move_count %d\n", pos.hash, pos.move_count);
        } else if (verb == "roots") {
            print_list("roots", root_candidates(pos));
        } else if (verb == "nodes") {
            move_cache_clear_all();
            best_move_clear();
            print_list("nodes", node_moves(pos));
        } else if (verb == "threat") {
            start_fresh_search();
            const bool won = threat_search(pos, true);
            std::printf("threat %d calls %" PRIu64 "\n", won ? 1 : 0, search_counters.threat_search_calls);
        } else if (verb == "board") {
            match::MatchBoard board = match::empty_board(size);
            for (const Move m : pos.move_stack) match::place_stone(board, match::Point{m.x, m.y});
            std::printf("%s", match::board_text(board).c_str());
        } else if (verb == "think") {
            const ThinkResult r = think(pos);
            if (r.move) {
                std::printf("think %d,%d", r.move->x, r.move->y);
            } else {
                std::printf("think none");
            }
            std::printf(" depth %d ab_calls %" PRIu64 " ts_calls %" PRIu64 " ms %" PRId64 "\n", r.depth, r.ab_calls,
                        r.ts_calls, r.ms);
        } else {
            std::printf("error unknown verb %s\n", verb.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
