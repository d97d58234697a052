// The engine's view of positions given on stdin, one line of output per verb (see Usage).
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "position/position.h"
#include "position/rules.h"
#include "protocol/settings.h"
#include "search/move_order.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "board_text.h"
#include "tool_options.h"
#include "tool_support.h"
#include "threats/threat_search.h"
#include "protocol/turn_driver.h"

using namespace quintet;

namespace {

// A printf format: the smallest and the largest board size.
// The board sizes go into the text where it is used.
const char* const About =
    "Reads a board size (%d to %d) on the first line, then one verb per line, and prints one\n"
    "line per verb (board prints a picture):\n"
    "  moves x,y x,y ...  reset, play the moves (colours alternate from +1), print\n"
    "                     \"threats P1: ... | P2: ... | hash <hex> | move_count n\"\n"
    "  roots              the turn driver's root list, scored and filtered, unsorted\n"
    "  nodes              the node list the search builds on a cache miss\n"
    "  threat             threat search for the side to move, from empty tables\n"
    "  think              the turn driver's move from empty tables, clock never binding\n"
    "  board              the position as a grid: a heading line, then x across and y down,\n"
    "                     X first player, O second, . empty, the last stone as [X] or [O];\n"
    "                     under renju with X to move, + for each point forbidden to X\n"
    "  rule N             play by the rule N asks for (INFO rule bits: 0 freestyle, 1 standard,\n"
    "                     4 renju; a name does too), the stones kept; print \"rule <name>\"\n"
    "  forbidden [kinds]  the points forbidden to X (renju), sorted: \"forbidden x,y x,y ...\";\n"
    "                     with kinds, \"forbidden x,y kind | x,y kind ...\"\n"
    "moves sets up the stones as given whatever the rule (a position, not a refereed game).\n"
    "A line it cannot read (a board size that is not a number in range, a point that is not\n"
    "x,y on the board or is taken, a move after five in a row, an unknown verb) is an error:\n"
    "it says so on standard error, with the line's number, and exits with status 1.";

// A whole number of decimal digits only, and not too long to be a coordinate or a size.
bool read_number(std::string_view text, int& value) {
    // Four digits at most keep the value at or below 9999, so the sum below cannot overflow.
    if (text.empty() || text.size() > 4) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // "15" becomes 1, then 1 * 10 + 5. A sign is not a digit, so "-1" is refused; after a
        // refusal `value` may hold the digits read so far.
        value = value * 10 + (c - '0');
    }
    return true;
}

// Plays "x,y x,y ..." from a cleared position: each word exactly two numbers and a comma,
// on the board, on an empty point, and no move after a five. False with the reason.
bool play_moves(Position& pos, const std::string& text, std::string& error) {
    clear(pos);
    std::istringstream words(text);
    std::string word;
    for (int number = 1; words >> word; ++number) {
        // The split is at the first comma, so in "7,7,7" the second half is "7,7", which
        // read_number refuses.
        const size_t comma = word.find(',');
        int x = 0, y = 0;
        const std::string what = "move " + std::to_string(number) + " (" + word + ")";
        if (comma == std::string::npos || !read_number(std::string_view(word).substr(0, comma), x) ||
            !read_number(std::string_view(word).substr(comma + 1), y)) {
            error = what + " is not x,y";
            return false;
        }
        // Only the upper bound needs a look, since read_number yields no negative value, and it
        // must come before the cells are indexed. On a 15x15 board 14 is the last good coordinate.
        if (x >= settings.board_size || y >= settings.board_size) {
            error = what + " is off the " + std::to_string(settings.board_size) + "x" +
                    std::to_string(settings.board_size) + " board";
            return false;
        }
        if (pos.cells[x][y] != 0) {
            error = what + " is on a stone";
            return false;
        }
        // The five is looked for before the move is made, so a list may end with the winning stone
        // but nothing may follow it.
        if (pos.threats[0][Five] > 0 || pos.threats[1][Five] > 0) {
            error = what + " comes after five in a row";
            return false;
        }
        make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
    }
    return true;
}

// "rule N": INFO rule bits, or a rule's name.
bool read_rule(const std::string& word, Rule& rule) {
    int bits = 0;
    // The number is tried first: "4" goes to rule_from_bits, while "renju", or digits too long for
    // read_number, go to rule_from_name.
    if (read_number(word, bits)) {
        rule = rule_from_bits(bits);
        return true;
    }
    return rule_from_name(word, rule);
}

// The position played again after a rule change, so that its lines are read by the rule.
void replay(Position& pos) {
    // A copy, because the position's own stack is cleared and filled again during the replay. No
    // check for a five is made here, so the stones are kept even where the new rule reads them as
    // one.
    const std::vector<Move> stones = pos.move_stack;
    clear(pos);
    for (const Move m : stones) make_move(pos, m.x, m.y);
}

std::vector<ForbiddenPoint> forbidden_now(const Position& pos) {
    return forbidden_points(engine_grid(&pos.cells[0][0], BoardStride, settings.board_size), settings.rule);
}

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
    char about[2048];
    // Fills the two %d of About with the size range; as that text is a format, a literal percent
    // sign in it would have to be doubled.
    std::snprintf(about, sizeof about, About, MinBoardSize, MaxBoardSize);
    CLI::App app{"", "inspect"};
    tool_options::describe(app, "usage: inspect < INPUT\n       inspect -h | --help", about);
    if (const int status = tool_options::parse(app, argc, argv); status >= 0) return status;

    reset_settings_to_defaults();
    int line_number = 1;
    const auto fail = [&](const std::string& why) {
        // Flushed first so that the answers already given come before the error when both streams
        // go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "inspect: line %d: %s\n", line_number, why.c_str());
        return 1;
    };
    std::string line;
    if (!std::getline(std::cin, line)) return fail("no board size: the first line holds the size, e.g. 15");
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // On a line left empty find_first_not_of gives npos, which min turns into 0; the empty text
    // then fails the size check below.
    line.erase(0, std::min(line.size(), line.find_first_not_of(" \t")));
    int size = 0;
    if (!read_number(line, size) || size < MinBoardSize || size > MaxBoardSize)
        return fail("the board size \"" + line + "\" is not a number from " + std::to_string(MinBoardSize) + " to " +
                    std::to_string(MaxBoardSize));
    // Set after the defaults, so that they do not replace it; play_moves checks coordinates
    // against this value.
    settings.board_size = size;
    static Position pos;
    clear(pos);

    while (std::getline(std::cin, line)) {
        // Counted before blank lines are skipped, so an error names the line as it stands in the
        // input.
        ++line_number;
        std::istringstream args(line);
        std::string verb;
        if (!(args >> verb)) continue;
        if (verb == "moves") {
            std::string rest;
            // Takes the rest of the line, which may be empty: `moves` alone leaves an empty board
            // and prints its summary.
            std::getline(args, rest);
            std::string error;
            if (!play_moves(pos, rest, error)) return fail(error);
            std::printf("threats P1: ");
            print_summary(pos.threats[0]);
            std::printf(" | P2: ");
            print_summary(pos.threats[1]);
            std::printf(" | hash %016" PRIx64 " | move_count %d\n", pos.hash, pos.move_count);
        } else if (verb == "roots") {
            print_list("roots", root_candidates(pos));
        } else if (verb == "nodes") {
            // Entries left by an earlier verb could answer in place of the list built on a miss,
            // so both tables are emptied first.
            move_cache_clear_all();
            best_move_clear();
            print_list("nodes", node_moves(pos));
        } else if (verb == "threat") {
            // The result must not depend on the verbs before it, so the search starts afresh; the
            // call count is read once it has ended.
            start_fresh_search();
            const bool won = threat_search(pos, true);
            std::printf("threat %d calls %" PRIu64 "\n", won ? 1 : 0, search_counters.threat_search_calls);
        } else if (verb == "board") {
            match::MatchBoard board = match::empty_board(size);
            // Built from the move stack in playing order rather than from the cells, so that the
            // last stone placed is the last one played.
            for (const Move m : pos.move_stack) match::place_stone(board, match::Point{m.x, m.y});
            std::vector<match::Point> marks;
            if (pos.side_to_move == 1) {
                for (const ForbiddenPoint& p : forbidden_now(pos)) marks.push_back(match::Point{p.x, p.y});
            }
            std::printf("%s", match::board_text(board, marks).c_str());
        } else if (verb == "rule") {
            std::string word, extra;
            Rule rule = Rule::Freestyle;
            // Exactly one word is accepted: reading a second must fail, so "rule 4 1" is an error.
            if (!(args >> word) || (args >> extra) || !read_rule(word, rule))
                return fail("rule takes one number (INFO rule bits) or freestyle, standard or renju");
            // The rule must be set before the replay, which would otherwise read the lines by the
            // old one.
            settings.rule = rule;
            replay(pos);
            std::printf("rule %s\n", rule_name(rule));
        } else if (verb == "forbidden") {
            std::string word;
            const bool kinds = static_cast<bool>(args >> word);
            // The second read may overwrite `word`, as it is reached only once that equals kinds;
            // it must fail, since nothing may follow.
            if (kinds && (word != "kinds" || (args >> word))) return fail("forbidden takes nothing or kinds");
            std::printf("forbidden");
            // The first point follows a space in either form, and only later ones take the bar:
            // "forbidden 7,7 8,8", or with kinds "forbidden 7,7 kind | 8,8 kind". With no points
            // the verb stands alone.
            const char* separator = " ";
            for (const ForbiddenPoint& p : forbidden_now(pos)) {
                std::printf("%s%d,%d", separator, p.x, p.y);
                if (kinds) std::printf(" %s", forbidden_name(p.kind));
                separator = kinds ? " | " : " ";
            }
            std::printf("\n");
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
            return fail("unknown verb " + verb);
        }
        // Flushed after each verb, so a program that talks to this one through pipes can read an
        // answer before it sends the next line.
        std::fflush(stdout);
    }
    return 0;
}
