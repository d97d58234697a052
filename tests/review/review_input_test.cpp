// The records the review reads: SGF with several games, setup and opening stones, or a move
// list; and what it refuses, with a reason that names the game and the move.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game_input.h"

namespace quintet::review {
namespace {

TEST(ReviewInput, RefusesWhatIsNotAGameNamingTheGameAndTheMove) {
    const struct {
        const char* name;
        std::string text;
        int list_size;
        const char* why;  // a part of the reason
    } cases[] = {
        {"empty", "", 15, "empty"},
        {"only space", " \n\t\n", 15, "empty"},
        {"binary", std::string("(;SZ[15];B[hh]\0\x01\x02", 17), 15, "not a text file: byte 0x00 at offset 14"},
        {"size out of range", "(;SZ[15];B[hh])(;SZ[40];B[aa])", 15, "game 2: board size SZ[40] is not 6 to 30"},
        {"move list size out of range", "7,7", 40, "board size 40 is not 6 to 30"},
        {"occupied", "(;SZ[15];B[hh];W[ii];B[hh])", 15, "game 1: move 3 (7,7) is off the board or on a stone"},
        {"off the board", "(;SZ[15];B[hh])(;SZ[15];B[hh];W[ap])", 15, "game 2: move 2 (0,15) is off the board"},
        {"move after a five", "(;SZ[15];B[aa];W[oa];B[ab];W[ob];B[ac];W[oc];B[ad];W[od];B[ae];W[hh])", 15,
         "game 1: move 10 (7,7, hh) comes after the game ended with a five at move 9"},
        {"after a five in a move list", "0,0 14,0 0,1 14,1 0,2 14,2 0,3 14,3 0,4 7,7 8,8", 15,
         "the move list: move 10 (7,7, hh) comes after the game ended with a five at move 9"},
        {"occupied in a move list", "7,7 8,8 7,7", 15, "the move list: move 3 (7,7) is off the board or on a stone"},
        {"not a point in a move list", "7,7 8;8 9,9", 15, "the move list: move 2 \"8\" is not a point x,y"},
        {"setup holding a five", "(;SZ[15]AB[aa][ab][ac][ad][ae]AW[oa][ob][oc][od][oe])", 15,
         "game 1: the setup stones hold a five"},
        {"setup out of turn", "(;SZ[15]AB[aa][bb][cc];W[dd])", 15, "cannot be placed in turn"},
        {"not SGF after all", "(;SZ[15];B[hh]", 15, "unterminated"},
        {"a rule the review does not know", "(;SZ[15]RU[caro];B[hh])", 15,
         "game 1: the record's rule RU[caro] is none the review knows"},
        {"move after a forbidden point",
         "(;SZ[15]RU[renju];B[fh];W[fi];B[gh];W[if];B[hf];W[gg];B[hg];W[oo];B[hh];W[aa])", 15,
         "game 1: move 10 (0,0, aa) comes after the game ended with Black's move on a forbidden point (double three) "
         "at move 9"},
        {"move after a six under freestyle",
         "(;SZ[15];B[aa];W[oa];B[ab];W[ob];B[ac];W[oc];B[ae];W[od];B[af];W[hh];B[ad];W[ii])", 15,
         "game 1: move 12 (8,8, ii) comes after the game ended with a five at move 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReviewGame> games;
        std::string error;
        EXPECT_FALSE(read_review_input(c.text, c.list_size, games, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// The rule of each game: the one asked for, else the record's RU (as the board and the match
// runner write it, in any case), else freestyle; and how the game ended under it.
TEST(ReviewInput, JudgesEachGameByItsRule) {
    // Black's six on row 0 at move 11, then White's stone: a six ends a game under freestyle
    // (and is refused with the move after it), nothing under standard.
    const std::string six = "(;SZ[15]RU[%];B[aa];W[oa];B[ab];W[ob];B[ac];W[oc];B[ae];W[od];B[af];W[hh];B[ad];W[ii])";
    // Black's last move makes two open threes at once.
    const std::string two_threes = "(;SZ[15]RU[%];B[fh];W[fi];B[gh];W[if];B[hf];W[gg];B[hg];W[oo];B[hh])";
    const auto with_rule = [](std::string record, const char* ru) { return record.replace(record.find('%'), 1, ru); };
    const struct {
        std::string record;
        std::optional<Rule> asked;
        Rule rule;
        int winner;
        Forbidden forbidden;
    } cases[] = {
        {with_rule(six, "standard"), std::nullopt, Rule::Standard, 0, Forbidden::None},
        {with_rule(six, "Standard"), std::nullopt, Rule::Standard, 0, Forbidden::None},
        {with_rule(six, "1"), std::nullopt, Rule::Standard, 0, Forbidden::None},
        {with_rule(six, ""), Rule::Standard, Rule::Standard, 0, Forbidden::None},
        {with_rule(two_threes, "renju"), std::nullopt, Rule::Renju, -1, Forbidden::DoubleThree},
        {with_rule(two_threes, "freestyle"), Rule::Renju, Rule::Renju, -1, Forbidden::DoubleThree},
        {with_rule(two_threes, ""), std::nullopt, Rule::Freestyle, 0, Forbidden::None},
        {with_rule(two_threes, "renju"), Rule::Freestyle, Rule::Freestyle, 0, Forbidden::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record + (c.asked ? std::string(" asked ") + rule_name(*c.asked) : ""));
        std::vector<ReviewGame> games;
        std::string error;
        ASSERT_TRUE(read_review_input(c.record, 15, games, error, c.asked)) << error;
        EXPECT_EQ(games[0].rule, c.rule);
        EXPECT_EQ(games[0].winner, c.winner);
        EXPECT_EQ(games[0].forbidden, c.forbidden);
    }
    std::vector<ReviewGame> games;
    std::string error;
    EXPECT_FALSE(read_review_input(with_rule(six, "freestyle"), 15, games, error));
    // A move list is judged by the rule asked for: opening and setup stones are never judged.
    ASSERT_TRUE(read_review_input("5,7 5,8 6,7 8,5 7,5 6,6 7,6 14,14 7,7", 15, games, error, Rule::Renju)) << error;
    EXPECT_EQ(games[0].forbidden, Forbidden::DoubleThree);
    ASSERT_TRUE(read_review_input("(;SZ[15]RU[renju]AB[fh][gh][hf][hg][hh]AW[fi][if][gg][oo])", 15, games, error))
        << error;
    EXPECT_EQ(games[0].winner, 0);
}

TEST(ReviewInput, ReadsGamesWithSetupOpeningStonesAndAFinalFive) {
    const std::string text =
        "(;GM[4]SZ[20]PB[a]PW[b]RE[B+]AB[kk][ll:lm]AW[aa][ba];W[da]C[opening];B[ea]C[12 ms];W[fa])\n"
        "(;SZ[15];B[aa];W[oa];B[ab];W[ob];B[ac];W[oc];B[ad];W[od];B[ae])";
    std::vector<ReviewGame> games;
    std::string error;
    ASSERT_TRUE(read_review_input(text, 15, games, error)) << error;
    ASSERT_EQ(games.size(), 2u);
    const ReviewGame& first = games[0];
    EXPECT_EQ(first.record.size, 20);
    EXPECT_EQ(first.setup, 5u);  // kk, ll, lm and two white stones, in turn: White moves first
    const std::vector<match::Point> expected = {{10, 10}, {0, 0}, {11, 11}, {1, 0}, {11, 12}, {3, 0}, {4, 0}, {5, 0}};
    const std::vector<match::Point> stones = stones_of(first);
    ASSERT_EQ(stones.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(match::point_text(stones[i]), match::point_text(expected[i]));
    EXPECT_TRUE(first.record.moves[5].opening);
    EXPECT_FALSE(first.record.moves[6].opening);
    EXPECT_EQ(first.winner, 0);
    EXPECT_EQ(games[1].winner, 1);

    // A UTF-8 byte-order mark in front is no part of the record: the SGF is read as SGF.
    ASSERT_TRUE(read_review_input("\xEF\xBB\xBF(;SZ[9];B[ee];W[ff])", 15, games, error)) << error;
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].record.size, 9);
    EXPECT_EQ(games[0].record.moves.size(), 2u);

    ASSERT_TRUE(read_review_input(" 7,7 8,8\n9,9;10,10 ", 6 + 10, games, error)) << error;
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].record.size, 16);
    EXPECT_EQ(games[0].record.moves.size(), 4u);
}

}  // namespace
}  // namespace quintet::review
