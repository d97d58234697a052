// Game records: what is written reads back as the same game, and a record that is not a
// game the board can hold is refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match_board.h"
#include "sgf.h"

using namespace quintet;
using match::Point;

namespace {

sgf::GameRecord sample_game() {
    sgf::GameRecord g;
    g.size = 20;
    g.black = "engine1 [a]\\b";
    g.white = "engine2";
    g.result = "W+";
    g.result_text = "engine2 made five";
    g.moves = {{{10, 10}, true, ""},
               {{11, 10}, true, ""},
               {{19, 0}, false, "812 ms"},
               {{0, 19}, false, "3 ms"},
               {{5, 17}, false, ""}};
    return g;
}

void expect_same(const sgf::GameRecord& a, const sgf::GameRecord& b) {
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.black, b.black);
    EXPECT_EQ(a.white, b.white);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.result_text, b.result_text);
    ASSERT_EQ(a.moves.size(), b.moves.size());
    for (size_t i = 0; i < a.moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.moves[i].point.x, b.moves[i].point.x);
        EXPECT_EQ(a.moves[i].point.y, b.moves[i].point.y);
        EXPECT_EQ(a.moves[i].opening, b.moves[i].opening);
    }
}

TEST(Sgf, WrittenGamesReadBackAndReplayToTheSamePosition) {
    sgf::GameRecord big = sample_game();
    big.size = 30;
    big.moves.push_back({{29, 27}, false, ""});  // letters past 'z': 'D' and 'B'
    big.result = std::string(1, '0');            // a draw
    std::string text = sgf::write_game(sample_game());
    text += sgf::write_game(big);
    EXPECT_NE(text.find(";B[ta]C[812 ms]"), std::string::npos) << text;
    EXPECT_NE(text.find(";B[kk]C[opening]"), std::string::npos) << text;
    EXPECT_NE(text.find("PB[engine1 [a\\]\\\\b]"), std::string::npos) << text;
    EXPECT_NE(text.find(";W[DB]"), std::string::npos) << text;

    std::vector<sgf::GameRecord> games;
    std::string error;
    ASSERT_TRUE(sgf::read_games(text, games, error)) << error;
    ASSERT_EQ(games.size(), 2u);
    expect_same(games[0], sample_game());
    expect_same(games[1], big);

    match::MatchBoard written, read;
    ASSERT_TRUE(sgf::replay(sample_game(), written, error)) << error;
    ASSERT_TRUE(sgf::replay(games[0], read, error)) << error;
    EXPECT_EQ(read.cells, written.cells);
}

TEST(Sgf, ReadsTheMainLineOfARecordFromElsewhere) {
    const std::string text = "  (;GM[4]FF[4]SZ[15]PB[x]\n  ;B[hh];W[ih]\n(;B[ii]C[main];W[gg])(;B[aa]))  ";
    std::vector<sgf::GameRecord> games;
    std::string error;
    ASSERT_TRUE(sgf::read_games(text, games, error)) << error;
    ASSERT_EQ(games.size(), 1u);
    const std::vector<Point> expected = {{7, 7}, {8, 7}, {8, 8}, {6, 6}};
    ASSERT_EQ(games[0].moves.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(games[0].moves[i].point.x, expected[i].x);
        EXPECT_EQ(games[0].moves[i].point.y, expected[i].y);
    }
    EXPECT_EQ(games[0].moves[2].comment, "main");
}

TEST(Sgf, RefusesWhatIsNotAGameTheBoardCanHold) {
    const struct {
        const char* text;
        const char* why;  // a part of the reason
    } cases[] = {
        {"", "no game"},
        {"hello", "expected ("},
        {"(;SZ[15];B[hh]", "unterminated"},
        {"(;SZ[15];B[hh", "unterminated property"},
        {"(;GM[1]SZ[19];B[dd])", "not a gomoku"},
        {"(;SZ[40];B[aa])", "not 6 to 30"},
        {"(;SZ[x];B[aa])", "not 6 to 30"},
        {"(;SZ[15]AB[aa][bb];W[cc])", "setup stones"},
        {"(;SZ[15];W[aa])", "not by the side to move"},
        {"(;SZ[15];B[aa];B[bb])", "not by the side to move"},
        {"(;SZ[15];B[pp])", "off the board"},
        {"(;SZ[15];B[aa];W[aa])", "on a stone"},
        {"(;SZ[15];B[a])", "not a point"},
        {"(;SZ[15];B[])", "not a point"},
        {"(;SZ[15];B)", "without a value"},
        {"()", "empty game tree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<sgf::GameRecord> games;
        std::string error;
        EXPECT_FALSE(sgf::read_games(c.text, games, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(MatchBoard, FiveThroughAStoneFromEndToEnd) {
    match::MatchBoard board = match::empty_board(15);
    // Black 3,3 .. 3,8 (six in a row, played out of order); White scattered.
    const std::vector<Point> stones = {{3, 5}, {0, 0}, {3, 3}, {0, 2}, {3, 4}, {0, 4},
                                       {3, 7}, {0, 6}, {3, 8}, {0, 8}, {3, 6}};
    for (const Point p : stones) match::place_stone(board, p);
    const std::vector<Point> line = match::five_through(board, {3, 6});
    ASSERT_EQ(line.size(), 6u);
    EXPECT_EQ(line.front().y, 3);
    EXPECT_EQ(line.back().y, 8);
    EXPECT_TRUE(match::five_through(board, {0, 0}).empty());
    EXPECT_TRUE(match::five_through(board, {5, 5}).empty());
}

}  // namespace
