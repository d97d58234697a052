// The marks of small games, each built to hold one thing the review must see: a win by fours
// alone missed, a win that needs open threes missed, an open three or a four left unanswered,
// nothing proven at all, a five on the last move, a big board, setup stones; under renju
// Black's move on a forbidden point, under standard a six that wins nothing. Each row fails
// when the check that gives its mark is taken out.
#include <gtest/gtest.h>

#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "game_input.h"
#include "review_run.h"
#include "marks.h"
#include "review_text.h"
#include "search/weights.h"

namespace quintet::review {
namespace {

// "3:lets_in+win_proven": every judged move with a mark, by its number.
std::string marks_of(const ReviewGame& game, const GameReview& review) {
    std::string out;
    for (size_t i = game.setup; i < game.record.moves.size(); ++i) {
        const MoveVerdict& v = review.verdicts[i];
        std::string flags;
        for (const auto& [set, name] : {std::pair{v.forbidden, "forbidden"}, std::pair{v.misses, "misses"},
                                        std::pair{v.lets_in, "lets_in"}, std::pair{v.win_proven, "win_proven"}}) {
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
    const char* from_start;       // "B" or "W" when the first position is a proven win already, else ""
    const char* first_line_move;  // of the line that explains the first marked move; none: no line
};

const MarksCase Cases[] = {
    // Black's two closed threes meet at 6,7, a double four; Black plays far away and White
    // takes the point.
    {"MissedWinByFoursOnly", "(;GM[4]SZ[15]AB[dh][eh][fh][gd][ge][gf]AW[ch][gc][fg][eg][oo][oa];B[mm];W[gh])", 15,
     "1:misses", "B", "6,7"},
    // Two open twos meet at 8,7: a double open three, which only a search of threes finds.
    {"MissedWinThatNeedsOpenThrees", "(;GM[4]SZ[15]AB[gh][hh][if][ig]AW[hg][jf][aa][oo];B[mm];W[ih])", 15, "1:misses",
     "B", "8,7"},
    // White ignores an open three: from then on Black wins, and White's block of one end comes
    // when the game is lost already, so it is no mistake.
    {"OpenThreeLeftUnansweredLetsTheWinIn", "(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[mm];B[hk];W[hg];B[hl])", 15,
     "1:lets_in+win_proven", "", "7,6"},
    // The first moves of a game between engines: scores swing and moves differ from the
    // engine's choice, but nothing is proven.
    {"NothingProven", "7,7 8,7 6,7 9,8 6,6 8,9 6,5 6,8 8,8 5,5", 15, "", "", nullptr},
    // White blocks the open three, Black makes a four, White ignores it and Black makes five.
    {"FiveOnTheLastMove", "(;GM[4]SZ[15]AB[hh][hi][hj]AW[gi][ii];W[hk];B[hg];W[mm];B[hf])", 15, "3:lets_in+win_proven",
     "", "7,5"},
    // The same story at the far side of a 20x20 board, from an empty board.
    {"BigBoard", "17,14 16,14 17,15 18,13 17,16 2,2 17,17 17,18 17,13", 20, "6:lets_in+win_proven", "", "17,13"},
    // Two double fours apart: after a quiet move White can take one point only, so the win
    // proven from the start is kept, and nothing is marked.
    {"QuietMoveKeepsTwoWins",
     "(;GM[4]SZ[15]AB[dh][eh][fh][gd][ge][gf][kh][lh][mh][nd][ne][nf]AW[ch][gc][fg][eg][jh][nc][mg][lg][aa][ao][oo]"
     "[ia];B[hm];W[gh];B[nh])",
     15, "", "B", nullptr},
    // Setup stones with White to move: White's own double open three at 8,7, missed.
    {"SetupStonesWhiteFirst", "(;GM[4]SZ[15]PL[W]AB[hg][jf][aa][oo][oa]AW[gh][hh][if][ig];W[mm];B[ih])", 15, "1:misses",
     "W", "8,7"},
    // White has a four, Black two: White's five is the only move that keeps Black's out, and
    // White plays far away instead. The solver refuses the position after that five (the game
    // is over), and the five must count as keeping the win out all the same.
    {"OnlyTheMoversOwnFiveKeepsTheWinOut",
     "(;GM[4]SZ[15]PL[W]AB[aa][ob][oc][od][oe][ao][bo][co][do]AW[ba][ca][da][ea][oa][hh][jh][hj];W[mm];B[of])", 15,
     "1:misses+lets_in+win_proven", "W", "5,0"},
    // White faces two open threes and plays far away: a move that looks like a blunder, but
    // White was lost whatever it played.
    {"AlreadyLostBeforeABadLookingMove",
     "(;GM[4]SZ[15]AB[hg][hh][hi][ed][fd][gd]AW[aa][ao][oo][oa][ma];W[mm];B[hf];W[he];B[hj])", 15, "", "B", nullptr},
    // The same at move 30 of a game between engines, where Black's win takes eighteen plies
    // (far past the engine's own threat search): White's stone in the corner is no mistake.
    {"AlreadyLostToALongWinBeforeABadLookingMove",
     "(;GM[4]SZ[15]AB[gi][ii][jh][ig][hi][hf][ih][fi][gj][jf][gk][hh][gg][jg][je]AW[gh][hg][hj][fj][ji][ki][if][ei][fk]"
     "[dh][eh][ke][ff][kf];W[aa])",
     15, "", "B", nullptr},
    // Black could make five, and makes an open four instead: slower, still won, no miss.
    {"StillWinsAfterMissingTheQuickestWin",
     "(;GM[4]SZ[15]AB[bb][cb][db][eb][hg][hh][hi]AW[ab][aa][ao][oo][oa][ma][mo];B[hf];W[he];B[hj])", 15, "", "B",
     nullptr},
    // Move 9 of a game between engines: Black had a win in seventeen plies and plays a move
    // after which it needs twenty-four. Still won: no miss.
    {"StillWinsByALongerLineInAGame", "(;GM[4]SZ[15]AB[gi][ii][jh][ig]AW[gh][hg][hj][fj];B[hi])", 15, "", "B", nullptr},
    // Under renju Black's last move makes two open threes at once: a forbidden point, the move
    // that lost, after which White has won.
    {"AForbiddenPointLosesUnderRenju", "(;GM[4]SZ[15]RU[renju];B[fh];W[fi];B[gh];W[if];B[hf];W[gg];B[hg];W[oo];B[hh])",
     15, "9:forbidden+win_proven", "", nullptr},
    // Under standard Black's six on row 7 wins nothing: the game goes on, and the six, played
    // instead of blocking White's four, lets White's five in.
    {"ASixIsNoWinUnderStandard",
     "(;GM[4]SZ[15]RU[standard];B[dh];W[ch];B[ih];W[dc];B[eh];W[ec];B[fh];W[fc];B[cc];W[kk];B[gh];W[gc];B[hh];W[hc])",
     15, "13:lets_in+win_proven", "", "7,2"},
};

void PrintTo(const MarksCase& c, std::ostream* os) { *os << c.name; }

class ReviewMarks : public testing::TestWithParam<MarksCase> {};

TEST_P(ReviewMarks, GetTheirMarksAndNoOthers) {
    const MarksCase& c = GetParam();
    std::vector<ReviewGame> games;
    std::string error;
    ASSERT_TRUE(read_review_input(c.record, c.list_size, games, error)) << error;
    ReviewOptions options;
    options.budgets.turn_ms = 30;
    options.budgets.proof_nodes = 4000000;
    options.budgets.proof_ms = 60000;
    std::vector<GameReview> reviews;
    ASSERT_TRUE(review_games(games, options, reviews, error)) << error;
    const ReviewGame& game = games[0];
    const GameReview& review = reviews[0];
    EXPECT_EQ(marks_of(game, review), c.marks);
    const int start = proven_from_the_start(game, review.facts);
    EXPECT_EQ(start == 0 ? "" : colour_letter(start), std::string(c.from_start));
    bool first = true;
    for (size_t i = game.setup; i < game.record.moves.size(); ++i) {
        const MoveVerdict& v = review.verdicts[i];
        if (!v.mistake() && !v.win_proven) continue;
        // Every mark says what was proven, with its proof, or that a search went to the end.
        const std::vector<std::string> says = mark_words(game, review.facts, v, i);
        ASSERT_FALSE(says.empty());
        for (const std::string& words : says)
            EXPECT_TRUE(words.find("proof: ") != std::string::npos ||
                        words.find("the proof above") != std::string::npos ||
                        words.find("five in a row") != std::string::npos ||
                        words.find("forbidden point: ") != std::string::npos)
                << words;
        if (v.lets_in) {
            EXPECT_TRUE(review.facts.checks[i].alternative.has_value());
            EXPECT_NE(says[v.misses ? 1 : 0].find("it searched every threat sequence"), std::string::npos);
        }
        if (v.misses) {
            EXPECT_NE(says[0].find("it searched every threat sequence"), std::string::npos) << says[0];
        }
        const ForcingLine line = explaining_line(game, review, i);
        if (!made_five(game, i) && !lost_on_forbidden_point(game, i)) {
            EXPECT_FALSE(line.empty()) << "a mark without its line at move " << i + 1 - game.setup;
        }
        if (first && c.first_line_move != nullptr) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(match::point_text(line.front().point), c.first_line_move);
        }
        first = false;
    }
    // A proven position always has its line.
    for (size_t k = game.setup; k < review.facts.positions.size(); ++k) {
        const PositionFacts& f = review.facts.positions[k];
        if (f.win == Proof::Yes) {
            EXPECT_FALSE(f.win_line.empty()) << k;
        }
        if (f.lost == Proof::Yes) {
            EXPECT_FALSE(f.lost_line.empty()) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Games, ReviewMarks, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<MarksCase>& param) { return param.param.name; });

// The rules that turn facts into verdicts, on facts made up for one move (index 1, White's,
// between position 1 and position 2): what is undecided or already lost gets no mark.
struct VerdictCase {
    const char* name;
    Proof before_win, before_lost, after_win, after_lost, kept_out;
    int32_t before_engine, after_engine;  // 0: no search; else the score for the side to move
    bool opening;
    const char* verdict;  // verdict_words, or "" for none
};

const VerdictCase VerdictCases[] = {
    {"MissedWhenNothingIsFoundAfterIt", Proof::Yes, Proof::No, Proof::No, Proof::No, Proof::No, 0, 0, false,
     "misses a forced win"},
    {"NotMissedWhenTheSolverWasCutAfterIt", Proof::Yes, Proof::No, Proof::No, Proof::Undecided, Proof::No, 0, 0, false,
     ""},
    {"NotMissedWhenTheWinIsStillProven", Proof::Yes, Proof::No, Proof::No, Proof::Yes, Proof::No, 0, 0, false, ""},
    {"LetInWhenAnotherMoveKeptItOut", Proof::No, Proof::No, Proof::Yes, Proof::No, Proof::Yes, 0, 0, false,
     "lets a forced win in; the win is proven from here"},
    {"NotLetInWhenNoMoveKeepsItOut", Proof::No, Proof::No, Proof::Yes, Proof::No, Proof::No, 0, 0, false,
     "the win is proven from here"},
    {"NotLetInWhenTheMoverWasLostBefore", Proof::No, Proof::Yes, Proof::Yes, Proof::No, Proof::Yes, 0, 0, false, ""},
    {"NotLetInWhenTheAlternativeWasCut", Proof::No, Proof::Undecided, Proof::Yes, Proof::No, Proof::Undecided, 0, 0,
     false, "the win is proven from here"},
    {"AnOpeningStoneIsNotJudged", Proof::Yes, Proof::No, Proof::No, Proof::No, Proof::Yes, 0, 0, true, ""},
    {"TheEnginesWinAloneIsNoMark", Proof::No, Proof::No, Proof::No, Proof::No, Proof::No, 500, WinScore, false, ""},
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
    facts.checks[1].kept_out = c.kept_out;
    EXPECT_EQ(verdict_words(judge_game(game, facts)[1]), c.verdict);
    // The engine's own "win" is its opinion: it never makes a proven winner.
    EXPECT_EQ(black_view(game, facts, 2).winner, c.after_win == Proof::Yes ? 1 : c.after_lost == Proof::Yes ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Facts, VerdictRules, testing::ValuesIn(VerdictCases),
                         [](const testing::TestParamInfo<VerdictCase>& param) { return param.param.name; });

// A win is proven from one position on, once: a position the solver's budget left unproven in
// between does not start it again, a miss by its side ends it, and a let-in starts it again.
TEST(VerdictRules, AWinIsProvenFromHereOnceUntilItIsMissed) {
    ReviewGame game;
    for (int i = 0; i < 6; ++i) game.record.moves.push_back(sgf::RecordMove{{i, 0}, false, ""});
    GameFacts facts;
    facts.positions.resize(7);
    facts.checks.resize(6);
    facts.positions[1].lost = Proof::Yes;  // after Black's first move Black wins
    facts.positions[2].win = Proof::Yes;
    facts.positions[3].lost = Proof::Undecided;  // the budget ran out here
    facts.positions[4].win = Proof::Yes;
    facts.positions[5].lost = Proof::No;  // Black's move 5 gives the win up
    facts.positions[6].win = Proof::Yes;  // and White's move 6 lets it in again
    facts.checks[5].kept_out = Proof::Yes;
    const std::vector<MoveVerdict> v = judge_game(game, facts);
    EXPECT_EQ(verdict_words(v[0]), "the win is proven from here");
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(verdict_words(v[i]), "") << i;
    EXPECT_EQ(verdict_words(v[4]), "misses a forced win");
    EXPECT_EQ(verdict_words(v[5]), "lets a forced win in; the win is proven from here");
}

// The value of a move as played, from the mover's side: for the engine's own choice its score
// for that move (one move, one score), else the engine's value of the position after the move;
// a proof outranks both, and the engine's win score is its opinion, never a proof.
TEST(VerdictRules, PlayedValueIsTheEnginesScoreForItsOwnChoice) {
    const struct {
        const char* name;
        bool engine_chose;
        int32_t before_score, after_score;  // for the side to move there
        Proof after_lost;
        std::optional<int32_t> score;
        int proven_winner, engine_winner;
    } cases[] = {
        {"the engine's choice", true, 120, -300, Proof::No, 120, 0, 0},
        {"another move", false, 120, -300, Proof::No, 300, 0, 0},
        {"the engine's choice it calls won", true, WinScore, -300, Proof::No, std::nullopt, 0, 1},
        {"another move the engine calls lost", false, 120, WinScore, Proof::No, std::nullopt, 0, -1},
        {"a proven win", true, 120, -300, Proof::Yes, std::nullopt, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewGame game;
        game.record.moves = {sgf::RecordMove{{7, 7}, false, ""}, sgf::RecordMove{{8, 8}, false, ""}};
        GameReview review;
        review.facts.positions.resize(3);
        review.facts.checks.resize(2);
        EngineView& before = review.facts.positions[0].engine;
        before = EngineView{c.engine_chose ? match::Point{7, 7} : match::Point{6, 6}, true, c.before_score, 4};
        review.facts.positions[1].engine = EngineView{match::Point{8, 8}, true, c.after_score, 4};
        review.facts.positions[1].lost = c.after_lost;
        const PlayedValue v = played_value(game, review, 0);  // Black's 7,7
        EXPECT_EQ(v.score, c.score);
        EXPECT_EQ(v.proven_winner, c.proven_winner);
        EXPECT_EQ(v.engine_winner, c.engine_winner);
    }
}

}  // namespace
}  // namespace quintet::review
