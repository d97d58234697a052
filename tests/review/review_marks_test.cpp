// The marks of small games, each built to hold one thing the review must see: a win by fours
// alone missed, a win that needs open threes missed, an open three or a four left unanswered,
// nothing proven at all, a five on the last move, a big board, setup stones. Each row fails
// when the check that gives its mark is taken out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game_input.h"
#include "review_run.h"
#include "review_text.h"
#include "search/weights.h"

namespace quintet::review {
namespace {

// "3:lets_in 4:starts": every judged move with a verdict, by its number.
std::string marks_of(const ReviewGame& game, const GameReview& review) {
    std::string out;
    for (size_t i = game.setup; i < game.record.moves.size(); ++i) {
        const MoveVerdict& v = review.verdicts[i];
        std::string flags;
        for (const auto& [set, name] : {std::pair{v.misses, "misses"}, std::pair{v.lets_in, "lets_in"},
                                        std::pair{v.starts, "starts"}, std::pair{v.keeps, "keeps"}}) {
            if (!set) continue;
            if (!flags.empty()) flags += '+';
            flags += name;
        }
        if (flags.empty()) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(i + 1 - game.setup) + ":" + flags;
    }
    return out;
}

struct MarksCase {
    const char* name;
    const char* record;  // SGF, or a move list on a board of list_size
    int list_size;
    const char* marks;
    const char* first_line_move;  // of the line that explains the first marked move; none: no line
};

const MarksCase Cases[] = {
    // Black's two closed threes meet at 6,7, a double four; Black plays far away and White
    // takes the point.
    {"MissedWinByFoursOnly", "(;GM[4]SZ[15]AB[dh][eh][fh][gd][ge][gf]AW[ch][gc][fg][eg][oo][oa];B[mm];W[gh])", 15,
     "1:misses", "6,7"},
    // Two open twos meet at 8,7: a double open three, which only the threes stage finds.
    {"MissedWinThatNeedsOpenThrees", "(;GM[4]SZ[15]AB[gh][hh][if][ig]AW[hg][jf][aa][oo];B[mm];W[ih])", 15, "1:misses",
     "8,7"},
    // White ignores an open three: Black's open four starts the win, and White's block of one
    // end comes when the game is lost already, so it is no mistake.
    {"OpenThreeLeftUnansweredLetsTheWinIn", "(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[mm];B[hk];W[hg];B[hl])", 15,
     "1:lets_in 2:starts 4:keeps", "7,6"},
    // The first moves of a game between engines: scores swing and moves differ from the
    // engine's choice, but nothing is proven.
    {"NothingProven", "7,7 8,7 6,7 9,8 6,6 8,9 6,5 6,8 8,8 5,5", 15, "", nullptr},
    // White blocks the open three, Black makes a four, White ignores it and Black makes five:
    // the last position is a finished game.
    {"FiveOnTheLastMove", "(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[hk];B[hg];W[mm];B[hf])", 15, "3:lets_in 4:starts",
     "7,5"},
    // The same story at the far side of a 20x20 board, from an empty board.
    {"BigBoard", "17,14 16,14 17,15 18,13 17,16 2,2 17,17 17,18 17,13", 20, "6:lets_in 7:starts 9:keeps", "17,17"},
    // Two double fours apart: after a quiet move White can take one point only, so the win is
    // kept, which only trying every reply shows (the quiet move is no threat to answer).
    {"QuietMoveKeepsTwoWins",
     "(;GM[4]SZ[15]AB[dh][eh][fh][gd][ge][gf][kh][lh][mh][nd][ne][nf]AW[ch][gc][fg][eg][jh][nc][mg][lg][aa][ao][oo]"
     "[ia];B[hm];W[gh];B[nh])",
     15, "1:starts 3:keeps", nullptr},
    // Setup stones with White to move: White's own double open three at 8,7, missed.
    {"SetupStonesWhiteFirst", "(;GM[4]SZ[15]PL[W]AB[hg][jf][aa][oo][oa]AW[gh][hh][if][ig];W[mm];B[ih])", 15, "1:misses",
     "8,7"},
};

void PrintTo(const MarksCase& c, std::ostream* os) { *os << c.name; }

class ReviewMarks : public testing::TestWithParam<MarksCase> {};

TEST_P(ReviewMarks, GetsItsMarksAndNoOthers) {
    const MarksCase& c = GetParam();
    std::vector<ReviewGame> games;
    std::string error;
    ASSERT_TRUE(read_review_input(c.record, c.list_size, games, error)) << error;
    ReviewOptions options;
    options.budgets.turn_ms = 30;
    options.budgets.proof_ms = 20000;
    std::vector<GameReview> reviews;
    ASSERT_TRUE(review_games(games, options, reviews, error)) << error;
    EXPECT_EQ(marks_of(games[0], reviews[0]), c.marks);
    for (size_t i = games[0].setup; i < games[0].record.moves.size(); ++i) {
        const MoveVerdict& v = reviews[0].verdicts[i];
        if (!v.mistake() && !v.starts) continue;
        const ForcingLine line = explaining_line(games[0], reviews[0], i);
        if (c.first_line_move == nullptr) {
            EXPECT_TRUE(line.empty());
        } else {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(match::point_text(line.front().point), c.first_line_move);
        }
        if (v.lets_in) {
            EXPECT_TRUE(reviews[0].facts.checks[i].alternative.has_value());
        }
        if (v.misses) {
            EXPECT_TRUE(reviews[0].facts.checks[i].refutation.has_value());
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Games, ReviewMarks, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<MarksCase>& param) { return param.param.name; });

// The rules that turn facts into verdicts, on facts made up for one move (index 1, White's,
// between position 1 and position 2): what is undecided, withdrawn or not judged gets no mark.
struct VerdictCase {
    const char* name;
    Proof before_win, before_lost, after_win, after_lost, win_kept, kept_out;
    int32_t before_engine, after_engine;  // 0: no search; else the score for the side to move
    bool opening;
    const char* verdict;  // verdict_words, or "" for none
};

const VerdictCase VerdictCases[] = {
    {"MissedWhenEveryReplyWasNotTried", Proof::Yes, Proof::No, Proof::No, Proof::No, Proof::No, Proof::No, 0, 0, false,
     "misses a forced win"},
    {"NotMissedWhenTheRepliesAreUndecided", Proof::Yes, Proof::No, Proof::No, Proof::No, Proof::Undecided, Proof::No, 0,
     0, false, ""},
    {"NotMissedWhenTheThreatIsUndecided", Proof::Yes, Proof::No, Proof::No, Proof::Undecided, Proof::No, Proof::No, 0,
     0, false, ""},
    {"NotMissedWhenTheEngineProvesTheWinStill", Proof::Yes, Proof::No, Proof::No, Proof::No, Proof::No, Proof::No, 0,
     LossScore, false, ""},
    {"LetInWhenAnotherMoveKeptItOut", Proof::No, Proof::No, Proof::Yes, Proof::No, Proof::No, Proof::Yes, 0, 0, false,
     "lets a forced win in"},
    {"NotLetInWhenEveryMoveLetsItIn", Proof::No, Proof::No, Proof::Yes, Proof::No, Proof::No, Proof::No, 0, 0, false,
     ""},
    {"NotLetInWhenTheThreatSearchHadItLostBefore", Proof::No, Proof::Yes, Proof::Yes, Proof::No, Proof::No, Proof::Yes,
     0, 0, false, ""},
    {"NotLetInWhenTheEngineHadItLostBefore", Proof::No, Proof::No, Proof::Yes, Proof::No, Proof::No, Proof::Yes,
     LossScore, 0, false, ""},
    {"AnOpeningStoneIsNotJudged", Proof::Yes, Proof::No, Proof::Yes, Proof::No, Proof::No, Proof::Yes, 0, 0, true, ""},
    {"AThreatThatHoldsStartsAWin", Proof::No, Proof::No, Proof::No, Proof::Yes, Proof::No, Proof::No, 0, 0, false,
     "starts a forced win"},
    {"EveryReplyTriedStartsAWin", Proof::Yes, Proof::No, Proof::No, Proof::No, Proof::Yes, Proof::No, 0, 0, false,
     "starts a forced win"},
    {"TheEnginesScoreAloneIsNoMark", Proof::No, Proof::No, Proof::No, Proof::No, Proof::No, Proof::No, 500, WinScore,
     false, ""},
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class VerdictRules : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictRules, FollowFromTheFacts) {
    const VerdictCase& c = GetParam();
    ReviewGame game;
    game.record.moves = {sgf::RecordMove{{7, 7}, false, ""}, sgf::RecordMove{{8, 8}, c.opening, ""},
                         sgf::RecordMove{{9, 9}, false, ""}};
    GameFacts facts;
    facts.positions.resize(4);
    facts.checks.resize(3);
    PositionFacts& before = facts.positions[1];
    PositionFacts& after = facts.positions[2];
    before.win = c.before_win;
    before.lost = c.before_lost;
    after.win = c.after_win;
    after.lost = c.after_lost;
    for (auto [engine, score] :
         {std::pair{&before.engine, c.before_engine}, std::pair{&after.engine, c.after_engine}}) {
        engine->searched = score != 0;
        engine->score = score;
        engine->move = match::Point{0, 0};
    }
    facts.checks[1].win_kept = c.win_kept;
    facts.checks[1].kept_out = c.kept_out;
    EXPECT_EQ(verdict_words(judge_move(game, facts, 1)), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Facts, VerdictRules, testing::ValuesIn(VerdictCases),
                         [](const testing::TestParamInfo<VerdictCase>& param) { return param.param.name; });

TEST(VerdictRules, AWinKeptAfterTheMoversLastMoveIsKeptNotStarted) {
    ReviewGame game;
    for (int i = 0; i < 4; ++i) game.record.moves.push_back(sgf::RecordMove{{i, 0}, false, ""});
    GameFacts facts;
    facts.positions.resize(5);
    facts.checks.resize(4);
    facts.positions[1].lost = Proof::Yes;  // after Black's first move
    facts.positions[2].win = Proof::Yes;
    facts.positions[3].lost = Proof::Yes;  // after Black's second
    EXPECT_TRUE(judge_move(game, facts, 0).starts);
    EXPECT_TRUE(judge_move(game, facts, 2).keeps);
    EXPECT_FALSE(judge_move(game, facts, 2).starts);
}

}  // namespace
}  // namespace quintet::review
