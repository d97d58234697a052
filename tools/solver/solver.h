#pragma once
// The tools' threat solver: given a position and a budget, it proves that the side to move
// wins by force, proves that it is lost, or says that it does not know. What the budget cuts
// off is unknown, never a verdict; a verdict comes with its proof (proof_tree.h), which the
// proof checker (proof_checker.h) replays on its own board.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "proof_search.h"
#include "proof_tree.h"
#include "position/rules.h"
#include "threat_board.h"

namespace quintet::solver {

// Stones on a board of `size`, and the side to move; the stones need not alternate.
struct SolvePosition {
    int size = 15;
    std::vector<Stone> stones;
    int to_move = 1;
};

// The position after `moves`, played in turn from Black.
SolvePosition position_after(int size, const std::vector<std::pair<int, int>>& moves);

struct SolveBudget {
    uint64_t nodes = 2000000;  // nodes of all the searches of one solve together
    int ms = 3000;             // and milliseconds
    int max_plies = 80;        // the longest win looked for, in plies (both sides' moves)
    bool shortest = true;      // with budget left, look for shorter proofs until none is shorter
    bool win_only = false;     // ask only whether the side to move wins, not whether it is lost
    int table_mb = 64;         // the proof table
};

enum class Verdict { Win, Loss, Unknown };
const char* verdict_name(Verdict v);  // "win", "loss", "unknown"

// How one question ended: found; searched to the end without finding it (among threat
// sequences); or cut by the budget (or not asked).
enum class SearchEnd { Found, None, Cut };
const char* search_end_name(SearchEnd e);  // "found", "none", "cut"

// A move of the side to move and the opponent's win after it.
struct Refutation {
    int x = 0, y = 0;
    Attack answer;
};

struct SolveResult {
    Verdict verdict = Verdict::Unknown;
    int to_move = 1;
    // Win: plies to the five; loss: plies to the opponent's five, whatever the side to move
    // plays (its move counted).
    int plies = 0;
    // The plies are the fewest: no threat sequence wins sooner (searched to the end).
    bool shortest = false;
    Attack win;  // with Win
    // With Loss: the opponent's win if the side to move could pass, which also answers every
    // move not listed in `refutations` (a move there changes nothing it relies on), and the
    // answer to every move that could matter.
    Attack if_passed;
    std::vector<Refutation> refutations;
    // The two questions: does the side to move win, and is it lost (does the opponent win
    // whatever it plays)? A win is no loss.
    SearchEnd win_search = SearchEnd::Cut, loss_search = SearchEnd::Cut;
    // With Unknown, when the opponent would win after a pass: the move of the side to move
    // after which no win of the opponent was found (to the end, unless loss_search is Cut).
    bool has_reply = false;
    int reply_x = 0, reply_y = 0;
    // With Unknown: whether every threat sequence of both sides was searched to the end
    // (neither forces a win by fours and threes; a quiet move might still), and why in words.
    bool exhausted = false;
    std::string why;
    uint64_t nodes = 0;
    int64_t ms = 0;
};

// The search's state, kept between solves so that its table is not made again; one solve
// at a time.
struct Solver {
    ThreatBoard board;
    ProofTable table;
    ProofSearch search;
    int table_mb = 0;
};

// False, with a reason, when the position cannot be solved: a size outside 6 to 30, a stone
// off the board or on another, a line on the board that wins under the rule. Under standard
// only exactly five wins, for both; under renju Black wins only with exactly five and never
// plays a forbidden point, and White wins with five or more (position/rules.h).
bool solve(Solver& solver, const SolvePosition& position, Rule rule, const SolveBudget& budget, SolveResult& result,
           std::string& error);

// The rule a game record names (an SGF's RU, as the board and the match runner write it:
// "freestyle", "standard", "renju", in any case; or the number a manager sends with INFO rule).
// "" is freestyle. False for any other word.
bool rule_from_record(const std::string& word, Rule& rule);

// Checks a position's size and stones (as solve does) without solving it; a winning line is
// judged by solve, under its rule.
bool valid_position(const SolvePosition& position, std::string& error);

}  // namespace quintet::solver
