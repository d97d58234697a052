// The proof checker refuses proofs with a fault in them: each case spoils a proof the solver
// wrote (a counter-four left unanswered, a leaf that is no five, a move on a stone, a length
// that is not the proof's, a loss without the refutation of a move that matters, a proof
// replayed where the defender can make five; under the other rules a six taken for a five, a
// forbidden point played or listed as Black's reply, a block left out that only the renju rule
// forbids) and names what the checker must say.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "proof_checker.h"
#include "proof_json.h"
#include "solver_cases.h"

namespace quintet::solver {
namespace {

using nlohmann::json;

// Two open threes from one stone on 7,7 against one counter-four in the corner: a win of
// seven plies whose first defence is the counter-four.
SolvePosition threes_against_a_counter_four() { return test::stones(15, "5,7 6,7 7,5 7,6 0,13", "0,10 0,11 0,12", 1); }
// White to move has a four and an open three against it: lost in four plies.
SolvePosition four_and_three_against_white() {
    return test::stones(15, "1,1 2,1 3,1 4,1 5,2 6,3", "0,1 6,1 7,1 14,14", -1);
}
// Black makes five or more on 7,7 (six under freestyle: a win there, none under standard).
SolvePosition a_six_to_make() {
    return test::stones(15, "4,7 5,7 6,7 8,7 9,7 0,0", "0,14 14,14 14,0 2,12 5,12 10,2", 1);
}
// Two open twos of Black's meet on 7,7: two open threes at once, a double three under renju.
SolvePosition two_threes_to_make() { return test::stones(15, "5,7 6,7 7,5 7,6", "5,8 8,5 6,6 14,14", 1); }
// White's stone on 6,6 makes a four whose only five-point, 7,7, is Black's double three.
SolvePosition a_four_black_may_not_block() {
    return test::stones(15, "5,7 6,7 7,5 7,6 11,11", "8,8 9,9 10,10 0,14", -1);
}

json& deepest_leaf(json& a) {
    if (!a.contains("defences")) return a;
    return deepest_leaf(a["defences"].back()["answer"]);
}

struct SpoiltCase {
    const char* name;
    SolvePosition (*position)();
    std::function<void(json&, SolvePosition&)> spoil;
    const char* says;             // a part of the checker's reason
    Rule rule = Rule::Freestyle;  // the rule the proof is made under
};

const SpoiltCase Cases[] = {
    {"ACounterFourLeftOut", threes_against_a_counter_four,
     [](json& r, SolvePosition&) {
         json& first = r["proof"]["defences"];
         first.erase(first.begin());  // the counter-four on 0,8 (its twin 0,9 stays)
     },
     "is not answered"},
    {"ALeafThatIsNoFive", threes_against_a_counter_four,
     [](json& r, SolvePosition&) {
         json& leaf = deepest_leaf(r["proof"]);
         leaf["x"] = 14;
         leaf["y"] = 14;
     },
     "is not answered"},
    {"AMoveOnAStone", threes_against_a_counter_four, [](json& r, SolvePosition&) { r["proof"]["x"] = 5; },
     "off the board or on a stone"},
    {"ALengthThatIsNotTheProofs", threes_against_a_counter_four, [](json& r, SolvePosition&) { r["plies"] = 5; },
     "the proof takes 7"},
    {"TheDefenderCouldMakeFive", threes_against_a_counter_four,
     [](json&, SolvePosition& p) {
         p.stones.push_back(Stone{0, 9, -1});
     },  // White's four in the corner
     "the defender could make five"},
    {"ALossWithoutTheRefutationOfTheBlock", four_and_three_against_white,
     [](json& r, SolvePosition&) { r["refutations"] = json::array(); }, "the opponent's win does not hold"},
    {"AWinForTheOtherSide", threes_against_a_counter_four, [](json& r, SolvePosition&) { r["to_move"] = "W"; },
     "the other side to move"},
    // A six is a five under freestyle, no win under standard.
    {"ASixTakenForAFive", a_six_to_make, [](json& r, SolvePosition&) { r["rule"] = "standard"; }, "is not answered"},
    // Two threes at once win under standard; under renju that point is forbidden to Black.
    {"AForbiddenPointPlayed", two_threes_to_make, [](json& r, SolvePosition&) { r["rule"] = "renju"; },
     "the move 7,7 is a forbidden point for Black", Rule::Standard},
    // Black's only block is forbidden under renju; under freestyle the proof leaves it out.
    {"ABlockOnlyTheRuleForbids", a_four_black_may_not_block, [](json& r, SolvePosition&) { r["rule"] = "freestyle"; },
     "the reply 7,7 is not answered", Rule::Renju},
    // The reply the proof shows there moved onto the forbidden block itself.
    {"AForbiddenReplyListed", a_four_black_may_not_block,
     [](json& r, SolvePosition&) {
         json& reply = r["proof"]["defences"][0];
         reply["x"] = 7;
         reply["y"] = 7;
     },
     "the reply 7,7 is a forbidden point, which Black may not play", Rule::Renju},
    {"ANameNoRuleHas", threes_against_a_counter_four, [](json& r, SolvePosition&) { r["rule"] = "caro"; },
     "names no rule"},
};

void PrintTo(const SpoiltCase& c, std::ostream* os) { *os << c.name; }

class SpoiltProofs : public testing::TestWithParam<SpoiltCase> {};

TEST_P(SpoiltProofs, AreRefusedWithTheirFault) {
    const SpoiltCase& c = GetParam();
    SolvePosition p = c.position();
    const SolveResult r = test::solved(p, test::generous_budget(), c.rule);
    ASSERT_NE(r.verdict, Verdict::Unknown);
    json document = json::parse(result_json(p, c.rule, SolveBudget{}, r).dump());
    const auto check = [&] {
        std::vector<proof_check::CheckStone> board;
        for (const Stone& s : p.stones) board.push_back(proof_check::CheckStone{s.x, s.y, s.colour});
        return proof_check::check_result(p.size, board, p.to_move, document);
    };
    ASSERT_TRUE(check().ok) << check().error;  // as the solver wrote it, it holds
    c.spoil(document, p);
    const proof_check::CheckResult spoilt = check();
    EXPECT_FALSE(spoilt.ok);
    EXPECT_NE(spoilt.error.find(c.says), std::string::npos) << spoilt.error;
}

INSTANTIATE_TEST_SUITE_P(Faults, SpoiltProofs, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<SpoiltCase>& param) { return param.param.name; });

// The checker answers a reply the proof leaves out by the attacker's win two moves on; under
// renju only by one the rule allows. Each proof plays far away and lists no reply, so that
// every reply is the checker's to answer.
struct LeftOutCase {
    const char* name;
    const char* black;
    const char* white;
    int to_move;
    const char* rule;
    int plies;  // the proof holds, this long; 0: refused, some reply not answered
};

const LeftOutCase LeftOut[] = {
    // Black has two double fours (on 4,4 and 10,10): every reply leaves it one ...
    {"TwoDoubleFoursUnderStandard", "1,4 2,4 3,4 4,1 4,2 4,3 7,10 8,10 9,10 10,7 10,8 10,9",
     "0,4 4,0 6,10 10,6 14,14 14,0", 1, "standard", 5},
    // ... which under renju Black may not play.
    {"TwoDoubleFoursUnderRenju", "1,4 2,4 3,4 4,1 4,2 4,3 7,10 8,10 9,10 10,7 10,8 10,9",
     "0,4 4,0 6,10 10,6 14,14 14,0", 1, "renju", 0},
    // White's two closed threes make fours whose five-points Black may take: under renju such a
    // four wins only where Black may not.
    {"FoursBlackMayBlockUnderRenju", "0,1 9,13 14,14", "1,1 2,1 3,1 10,13 11,13 12,13", -1, "renju", 0},
};

void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

class LeftOutReplies : public testing::TestWithParam<LeftOutCase> {};

TEST_P(LeftOutReplies, AreAnsweredOnlyByAWinTheRuleAllows) {
    const LeftOutCase& c = GetParam();
    const SolvePosition p = test::stones(15, c.black, c.white, c.to_move);
    std::vector<proof_check::CheckStone> board;
    for (const Stone& s : p.stones) board.push_back(proof_check::CheckStone{s.x, s.y, s.colour});
    const json result{{"rule", c.rule},
                      {"to_move", c.to_move == 1 ? "B" : "W"},
                      {"verdict", "win"},
                      {"proof", json{{"x", 7}, {"y", 0}, {"kind", "three"}}}};
    const proof_check::CheckResult r = proof_check::check_result(p.size, board, p.to_move, result);
    if (c.plies != 0) {
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.plies, c.plies);
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("is not answered"), std::string::npos) << r.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, LeftOutReplies, testing::ValuesIn(LeftOut),
                         [](const testing::TestParamInfo<LeftOutCase>& param) { return param.param.name; });

}  // namespace
}  // namespace quintet::solver
