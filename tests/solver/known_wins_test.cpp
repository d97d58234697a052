// Positions whose forced win (or its absence) is known, each with the length the solver must
// give: wins by fours alone, by threes with the defender's counter-fours in the way, a win
// that needs a broken three, lost positions, and positions that look won but are not because
// a counter-four refutes the attack. Several come from games between engines and lie beyond
// the engine's own threat search. Under standard and renju: a win only because six is no win
// for the defender, Black's attacks refuted because their point is forbidden, a White win
// through a four whose block Black may not play, each beside the same stones under another
// rule. Every proof is checked by the proof checker, and the length
// of every win by fours alone is found again by a search of fours that shares no code with
// the solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "position/position.h"
#include "position/rules.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/search_state.h"
#include "solver_cases.h"
#include "threats/threat_search.h"

namespace quintet::solver {
namespace {

// The shortest win by continuous fours (every attacker move makes a five-point; the defender
// blocks it, or wins with a five of its own), found by trying every such move on a small board
// of its own, with the positions already known not to win within a limit remembered. What
// wins and what Black may not play under the rule it asks the rules module, as a referee does:
// under renju a four whose five-point Black may not block wins as two do.
struct FoursSearch {
    int n;
    Rule rule;
    std::vector<int8_t> cell;
    std::set<std::pair<std::vector<int8_t>, int>> no_win;  // (cells, plies left)

    int8_t& at(int x, int y) { return cell[static_cast<size_t>(x * n + y)]; }
    StoneGrid grid() const { return StoneGrid{cell.data(), n, n}; }
    bool five_point(int x, int y, int c) const { return wins_at(grid(), rule, x, y, c); }
    bool forbidden(int x, int y, int c) const {
        return c == 1 && forbidden_kind(grid(), rule, x, y) != Forbidden::None;
    }
    std::vector<std::pair<int, int>> five_points(int c) {
        std::vector<std::pair<int, int>> out;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                if (five_point(x, y, c)) out.emplace_back(x, y);
        return out;
    }

    // Plies of the shortest such win for `a` to move within `limit`, or 0.
    int shortest(int a, int limit) {
        if (limit < 1) return 0;
        if (!five_points(a).empty()) return 1;
        const std::vector<std::pair<int, int>> threats = five_points(-a);
        if (threats.size() >= 2 || limit < 3) return 0;
        if (no_win.count({cell, limit}) != 0) return 0;
        int best = 0;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) {
                if (at(x, y) != 0 || (threats.size() == 1 && threats[0] != std::pair{x, y})) continue;
                if (forbidden(x, y, a)) continue;
                at(x, y) = static_cast<int8_t>(a);
                const std::vector<std::pair<int, int>> fives = five_points(a);
                int plies = 0;
                if (fives.size() >= 2 || (fives.size() == 1 && forbidden(fives[0].first, fives[0].second, -a))) {
                    plies = 3;
                } else if (fives.size() == 1) {
                    at(fives[0].first, fives[0].second) = static_cast<int8_t>(-a);
                    const int rest = shortest(a, (best == 0 ? limit : best - 2) - 2);
                    at(fives[0].first, fives[0].second) = 0;
                    plies = rest == 0 ? 0 : rest + 2;
                }
                at(x, y) = 0;
                if (plies != 0 && (best == 0 || plies < best)) best = plies;
            }
        if (best == 0) no_win.insert({cell, limit});
        return best;
    }
};

int fours_win(const SolvePosition& p, int limit, Rule rule) {
    FoursSearch s{p.size, rule, std::vector<int8_t>(static_cast<size_t>(p.size * p.size), 0), {}};
    for (const Stone& st : p.stones) s.at(st.x, st.y) = static_cast<int8_t>(st.colour);
    return s.shortest(p.to_move, limit);
}

// The engine's threat search on a position reached by alternate moves, from empty tables
// and with the clock out of the way.
bool engine_threat_search_proves(const SolvePosition& p) {
    reset_search_state();
    reset_settings_to_defaults();
    settings.board_size = p.size;
    settings.time_left_ms = int64_t{1} << 40;
    settings.live.turn_budget_ms = 1 << 30;
    Position pos;
    clear(pos);
    for (const Stone& s : p.stones) make_move(pos, static_cast<int8_t>(s.x), static_cast<int8_t>(s.y));
    start_turn_clock();
    return threat_search(pos, true);
}

void collect_kinds(const Attack& a, std::vector<std::string>& attack, std::vector<std::string>& defence) {
    attack.emplace_back(a.kind);
    for (const Defence& d : a.defences) {
        defence.emplace_back(d.kind);
        collect_kinds(d.answer, attack, defence);
    }
}

bool has(const std::vector<std::string>& words, const char* w) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

enum class Engine { NotAsked, Proves, CannotProve };

struct KnownCase {
    const char* name;
    SolvePosition (*position)();
    Verdict verdict;
    int plies;           // with a win or a loss
    int fours;           // a win: the plies of the shortest win by fours alone, 0 when none is as short
    bool counter_fours;  // the defender's counter-fours are among the replies the proof answers
    const char* first;   // the first move of the win, when only one wins that fast ("" otherwise)
    Engine engine;       // what the engine's own threat search makes of it (game positions only)
    Rule rule = Rule::Freestyle;
};

const KnownCase Cases[] = {
    // Two closed threes cross on an empty point: one stone makes two fours.
    {"TwoFoursAtOnce", [] { return test::stones(15, "4,7 5,7 6,7 7,4 7,5 7,6", "3,7 7,3", 1); }, Verdict::Win, 3, 3,
     false, "7,7", Engine::NotAsked},
    // A four first, whose stone makes the crossing point a double four.
    {"FourThenTwoFours", [] { return test::stones(15, "4,7 5,7 6,7 7,5 7,6 4,4 5,4 6,4", "3,7 7,3 3,4", 1); },
     Verdict::Win, 5, 5, false, "", Engine::NotAsked},
    // From a game: eight fours in a row, past the engine's threat search.
    {"FoursOnlyFromAGame", [] { return test::from_game_file("tools/review/benchmark-game.sgf", 20); }, Verdict::Win, 17,
     17, false, "", Engine::CannotProve},
    // From the same game: the defender's blocks make fours the attacker must block, and one
    // of those blocks makes a three, so there is no win by fours alone.
    {"CounterFoursInTheWayFromAGame", [] { return test::from_game_file("tools/review/benchmark-game.sgf", 30); },
     Verdict::Win, 17, 0, true, "", Engine::CannotProve},
    // Two open threes from one stone; the defender's closed three in the corner gives it one
    // counter-four before it must block a three, which makes the win two plies longer ...
    {"ThreesThroughACounterFour", [] { return test::stones(15, "5,7 6,7 7,5 7,6 0,13", "0,10 0,11 0,12", 1); },
     Verdict::Win, 7, 0, true, "7,7", Engine::NotAsked},
    // ... than without it.
    {"ThreesWithoutACounterFour", [] { return test::stones(15, "5,7 6,7 7,5 7,6 0,13", "0,10 0,11 9,12", 1); },
     Verdict::Win, 5, 0, false, "7,7", Engine::NotAsked},
    // One of the two threes is broken (X.XX): the win needs it.
    {"ABrokenThree", [] { return test::stones(15, "4,7 6,7 7,5 7,6", "11,11 13,13 0,0 14,0", 1); }, Verdict::Win, 5, 0,
     false, "7,7", Engine::NotAsked},
    // From a game: threes with counter-fours in the way.
    {"ThreesThroughCounterFoursFromAGame", [] { return test::from_game_file("tools/review/example-game.sgf", 14); },
     Verdict::Win, 13, 0, true, "", Engine::Proves},
    // From another game: a win by threes and broken threes the engine's threat search misses.
    {"DeepThreesFromAGame",
     [] { return test::after_moves(15, "5,6 6,8 9,9 7,8 9,8 5,8 4,8 9,6 9,10 9,11 8,10 6,9 8,7"); }, Verdict::Win, 15,
     0, false, "", Engine::CannotProve},
    // Lost whatever the side to move plays, from games.
    {"LostInAGame", [] { return test::from_game_file("tools/review/benchmark-game.sgf", 29); }, Verdict::Loss, 18, 0,
     true, "", Engine::NotAsked},
    {"LostToThreesInAGame", [] { return test::from_game_file("tools/review/example-game.sgf", 15); }, Verdict::Loss, 18,
     0, true, "", Engine::NotAsked},
    // Black's stone on 7,7 would make two open threes, but White's two closed threes meet on
    // 11,11: its double four comes first, and Black is lost whatever it plays ...
    {"TwoThreesAgainstTwoFours",
     [] { return test::stones(15, "5,7 6,7 7,5 7,6 7,11 11,7", "8,11 9,11 10,11 11,8 11,9 11,10", 1); }, Verdict::Loss,
     8, 0, false, "", Engine::NotAsked},
    // ... and after 7,7 White wins at once.
    {"TwoThreesPlayedAgainstTwoFours",
     [] { return test::stones(15, "5,7 6,7 7,5 7,6 7,11 11,7 7,7", "8,11 9,11 10,11 11,8 11,9 11,10", -1); },
     Verdict::Win, 3, 3, false, "11,11", Engine::NotAsked},
    // Black has played a four and an open three at once, but White's block of the four is a
    // four of its own: after Black's block White stops the three, and Black's attack is over.
    {"AFourAndAThreeRefutedByACounterFour",
     [] { return test::stones(15, "1,1 2,1 3,1 4,1 5,2 6,3", "0,1 6,1 7,1 8,1", -1); }, Verdict::Unknown, 0, 0, false,
     "", Engine::NotAsked},
    // Without White's third stone on that line the block is no four, and White is lost.
    {"AFourAndAThreeWithoutTheCounterFour",
     [] { return test::stones(15, "1,1 2,1 3,1 4,1 5,2 6,3", "0,1 6,1 7,1 14,14", -1); }, Verdict::Loss, 4, 0, false,
     "", Engine::NotAsked},
    // Under the other rules. Black's open three makes an open four at once: under standard
    // White's "four" on the edge completes only to six, so it is no threat and Black wins ...
    {"SixIsNoWinForTheDefender", [] { return test::stones(15, "5,7 6,7 7,7 8,14", "9,14 10,14 11,14 12,14 14,14", 1); },
     Verdict::Win, 3, 3, false, "", Engine::NotAsked, Rule::Standard},
    // ... while under freestyle (and under renju, for White) the six wins and Black must block it.
    {"SixIsAWinUnderFreestyle", [] { return test::stones(15, "5,7 6,7 7,7 8,14", "9,14 10,14 11,14 12,14 14,14", 1); },
     Verdict::Unknown, 0, 0, false, "", Engine::NotAsked},
    {"WhitesSixWinsUnderRenju", [] { return test::stones(15, "5,7 6,7 7,7 8,14", "9,14 10,14 11,14 12,14 14,14", -1); },
     Verdict::Win, 1, 1, false, "13,14", Engine::NotAsked, Rule::Renju},
    // Two closed threes cross on 7,7: under standard one stone makes two fours and wins ...
    {"TwoFoursAtOnceUnderStandard",
     [] { return test::stones(15, "4,7 5,7 6,7 7,4 7,5 7,6", "3,7 7,3 5,6 8,5 5,8 6,5", 1); }, Verdict::Win, 3, 3,
     false, "7,7", Engine::NotAsked, Rule::Standard},
    // ... but under renju that point is a double four, which Black may not play, and nothing
    // else wins.
    {"AFourPointForbiddenToBlack",
     [] { return test::stones(15, "4,7 5,7 6,7 7,4 7,5 7,6", "3,7 7,3 5,6 8,5 5,8 6,5", 1); }, Verdict::Unknown, 0, 0,
     false, "", Engine::NotAsked, Rule::Renju},
    // Two open twos meet on 7,7: under standard Black makes two open threes there and wins ...
    {"TwoThreesAtOnceUnderStandard", [] { return test::stones(15, "5,7 6,7 7,5 7,6", "5,8 8,5 6,6 14,14", 1); },
     Verdict::Win, 5, 0, false, "7,7", Engine::NotAsked, Rule::Standard},
    // ... but under renju that point is a double three, which Black may not play.
    {"AThreePointForbiddenToBlack", [] { return test::stones(15, "5,7 6,7 7,5 7,6", "5,8 8,5 6,6 14,14", 1); },
     Verdict::Unknown, 0, 0, false, "", Engine::NotAsked, Rule::Renju},
    // A four and a three at once are allowed: Black wins so under renju too.
    {"AFourAndAThreeUnderRenju", [] { return test::stones(15, "4,7 5,7 6,7 7,5 7,6", "3,7 0,0 14,14 0,14 14,0", 1); },
     Verdict::Win, 5, 5, false, "7,7", Engine::NotAsked, Rule::Renju},
    // White's closed three points at 7,7, where Black would make two open threes. Under renju
    // White's stone on 6,6 makes a four whose only five-point is that double three: Black may
    // not block it ...
    {"AWhiteFourBlackMayNotBlock", [] { return test::stones(15, "5,7 6,7 7,5 7,6 11,11", "8,8 9,9 10,10 0,14", -1); },
     Verdict::Win, 3, 3, false, "6,6", Engine::NotAsked, Rule::Renju},
    // ... while under freestyle Black blocks on 7,7 with its two threes, and White is lost.
    {"ABlockThatMakesTwoThrees", [] { return test::stones(15, "5,7 6,7 7,5 7,6 11,11", "8,8 9,9 10,10 0,14", -1); },
     Verdict::Loss, 10, 0, true, "", Engine::NotAsked},
};

void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class KnownWins : public testing::TestWithParam<KnownCase> {};

TEST_P(KnownWins, GetTheirVerdictAndLength) {
    const KnownCase& c = GetParam();
    const SolvePosition position = c.position();
    const SolveResult r = test::solved(position, test::generous_budget(), c.rule);
    ASSERT_EQ(verdict_name(r.verdict), std::string(verdict_name(c.verdict))) << r.why;
    test::expect_proof_holds(position, r, c.rule);
    if (c.verdict == Verdict::Unknown) {
        // Not cut by the budget: every threat sequence was searched.
        EXPECT_EQ(r.why.find("budget"), std::string::npos) << r.why;
        return;
    }
    EXPECT_EQ(r.plies, c.plies);
    EXPECT_TRUE(r.shortest);
    std::vector<std::string> attack, defence;
    if (r.verdict == Verdict::Win) collect_kinds(r.win, attack, defence);
    for (const Refutation& f : r.refutations) collect_kinds(f.answer, attack, defence);
    if (r.verdict == Verdict::Loss) collect_kinds(r.if_passed, attack, defence);
    EXPECT_EQ(has(defence, "four"), c.counter_fours);
    if (r.verdict == Verdict::Win) {
        EXPECT_EQ(fours_win(position, c.plies, c.rule), c.fours);
    }
    if (c.first[0] != '\0') {
        EXPECT_EQ(std::to_string(r.win.x) + "," + std::to_string(r.win.y), c.first);
    }
    if (c.engine != Engine::NotAsked) {
        EXPECT_EQ(engine_threat_search_proves(position), c.engine == Engine::Proves);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, KnownWins, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<KnownCase>& param) { return param.param.name; });

}  // namespace
}  // namespace quintet::solver
