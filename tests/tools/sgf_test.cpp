// Game records: what is written reads back as the same game, and a record that is not a
// game the board can hold is refused with a reason.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "match_board.h"
#include "sgf.h"

using namespace quintet;
using match::Point;

namespace {

// Builds a game with the awkward parts of the format in it: a name holding brackets and a
// backslash, corner points, opening moves beside played ones, and moves with and without a
// comment.
sgf::GameRecord sample_game() {
    sgf::GameRecord g;
    g.size = 20;
    g.black = "engine1 [a]\\b";
    g.white = "engine2";
    g.result = "W+";
    g.result_text = "engine2 made five";
    // Colours are not stored: they follow from the index, Black first, so the third move (19,0) is
    // Black's.
    g.moves = {{{10, 10}, true, ""},
               {{11, 10}, true, ""},
               {{19, 0}, false, "812 ms"},
               {{0, 19}, false, "3 ms"},
               {{5, 17}, false, ""}};
    return g;
}

// Move comments are left out of the comparison, so a difference there passes unnoticed. The size
// ASSERT only leaves this helper, but it does keep the loop from indexing past the shorter list.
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

// Each variation move as the line that leads to it from the empty board ("7,7 3,3 4,4"),
// whatever order the record lists them in.
std::set<std::string> variation_lines(const sgf::GameRecord& g) {
    std::set<std::string> lines;
    for (size_t j = 0; j < g.variations.size(); ++j) {
        std::vector<std::string> points;
        // Positions are numbered 0 for the empty board, then the main line's moves, then the
        // variations in their listed order. With 3 moves, variation 1 is position 5; the walk goes
        // to its parent and on until it reaches 0. It ends only if each parent has a smaller
        // number than its child.
        for (size_t p = g.moves.size() + 1 + j; p > 0;) {
            const bool main_line = p <= g.moves.size();
            const sgf::RecordVariation* v = main_line ? nullptr : &g.variations[p - g.moves.size() - 1];
            points.push_back(match::point_text(main_line ? g.moves[p - 1].point : v->move.point));
            p = main_line ? p - 1 : v->parent;
        }
        std::string line;
        // The points were gathered from the last move back to the first, so they are joined in
        // reverse.
        for (auto it = points.rbegin(); it != points.rend(); ++it) line += *it + " ";
        lines.insert(line);
    }
    return lines;
}

TEST(Sgf, WrittenGamesReadBackAndReplayToTheSamePosition) {
    sgf::GameRecord big = sample_game();
    big.size = 30;
    // Indices from 26 on use capitals: 29 is 'D' and 27 is 'B'. As the sixth move it is White's,
    // hence the ;W[DB] looked for below.
    big.moves.push_back({{29, 27}, false, ""});  // letters past 'z': 'D' and 'B'
    big.result = std::string(1, '0');            // a draw
    std::string text = sgf::write_game(sample_game());
    // Two games in one text, to check that the reader carries on after the first and keeps their
    // order.
    text += sgf::write_game(big);
    // These look at the raw text, because a writer and a reader that shared a mistake would still
    // agree with each other. Column 19 is 't' and row 0 is 'a'; in a name, ']' and the backslash
    // are escaped while '[' is written as it is.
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
    // Replaying both the original and the record read back compares the stones on the board, not
    // just the move lists.
    ASSERT_TRUE(sgf::replay(sample_game(), written, error)) << error;
    ASSERT_TRUE(sgf::replay(games[0], read, error)) << error;
    EXPECT_EQ(read.cells, written.cells);
}

TEST(Sgf, ReadsTheMainLineOfARecordFromElsewhere) {
    // At the fork the first branch continues the main line, so ii and gg are kept and the second
    // branch's aa is dropped. The spaces and line breaks around nodes and trees must not matter.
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
    // A UTF-8 byte-order mark in front, as some editors write one, is passed over.
    std::vector<sgf::GameRecord> marked;
    ASSERT_TRUE(sgf::read_games("\xEF\xBB\xBF" + text, marked, error)) << error;
    ASSERT_EQ(marked.size(), 1u);
    // Comparing the written forms covers every property the writer puts out, without listing the
    // fields.
    EXPECT_EQ(sgf::write_game(marked[0]), sgf::write_game(games[0]));
}

// Each text breaks one rule, and the reason is matched in part so that the test stays free of the
// full wording. On 15x15 the last letter is 'o', so pp is one step off the board; a size that is
// not a number gets the same reason as one out of range.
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

// Setup stones become ordinary moves at the front of the list, flagged as setup, so code that
// replays moves in turn needs no second path for them.
TEST(Sgf, SetupStonesAndMarkupReadBackWhenAskedFor) {
    const std::string text =
        "(;GM[4]SZ[15]PL[W]AB[hh][ii:ij]AW[aa][ba]\n;W[ca]C[first]BM[1]LB[dd:1][ee:2]\n;B[da]TE[2]MA[ff])";
    std::vector<sgf::GameRecord> games;
    std::string error;
    EXPECT_FALSE(sgf::read_games(text, games, error));  // the board's reading: no setup stones
    EXPECT_NE(error.find("setup stones (AB) are not supported"), std::string::npos) << error;

    sgf::ReadOptions options;
    options.setup_stones = true;
    ASSERT_TRUE(sgf::read_games(text, games, error, options)) << error;
    // ii:ij is a rectangle of two points, which makes three black stones and two white. They are
    // dealt out in turns: hh, aa, ii, ba, ij. White is then to move, as PL[W] says.
    const std::vector<Point> stones = {{7, 7}, {0, 0}, {8, 8}, {1, 0}, {8, 9}, {2, 0}, {3, 0}};
    ASSERT_EQ(games[0].moves.size(), stones.size());
    for (size_t i = 0; i < stones.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(match::point_text(games[0].moves[i].point), match::point_text(stones[i]));
        EXPECT_EQ(games[0].moves[i].setup, i < 5);
    }
    // Index 5 is the first move after the five setup stones. Its comment goes to its own field, so
    // only BM and LB are left as markup.
    const sgf::RecordMove& first = games[0].moves[5];
    EXPECT_EQ(first.comment, "first");
    ASSERT_EQ(first.markup.size(), 2u);
    EXPECT_EQ(first.markup[1].name, "LB");
    EXPECT_EQ(first.markup[1].values, (std::vector<std::string>{"dd:1", "ee:2"}));

    // The writer gathers the setup stones by colour again and lists the rectangle as single
    // points, so the result differs from the input. That is why the last check compares a second
    // writing with the first.
    const std::string written = sgf::write_game(games[0]);
    EXPECT_NE(written.find("AB[hh][ii][ij]AW[aa][ba]\n;W[ca]C[first]BM[1]LB[dd:1][ee:2]\n;B[da]TE[2]MA[ff])"),
              std::string::npos)
        << written;
    std::vector<sgf::GameRecord> again;
    ASSERT_TRUE(sgf::read_games(written, again, error, options)) << error;
    EXPECT_EQ(sgf::write_game(again[0]), written);
}

// Stones dealt out in turns need as many black as white, or one black more. One of each leaves
// Black to move, which refuses both PL[W] and a first move by White. In the case with aa given
// twice the counts, 2 and 1, are fine, so the refusal comes from the occupied point. Setup stones
// do not count in the move number of the message.
TEST(Sgf, RefusesSetupStonesThatCannotBePlacedInTurn) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"(;SZ[15]AB[aa][bb][cc]AW[dd])", "3 black and 1 white"},
        {"(;SZ[15]AW[aa])", "0 black and 1 white"},
        {"(;SZ[15]AB[aa]AW[bb]PL[W])", "PL[W] does not follow"},
        {"(;SZ[15];B[aa];W[bb]AB[cc])", "after the root"},
        {"(;SZ[15]AB[aa]AE[aa])", "(AE) are not supported"},
        {"(;SZ[15]AB[a])", "setup stone AB[a] is not a point"},
        {"(;SZ[15]AB[aa][bb]AW[aa])", "setup stone (0,0) is off the board or on a stone"},
        {"(;SZ[15]AB[aa]AW[bb];W[cc])", "move 1 is not by the side to move"},
    };
    sgf::ReadOptions options;
    options.setup_stones = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<sgf::GameRecord> games;
        std::string error;
        EXPECT_FALSE(sgf::read_games(c.text, games, error, options));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Variations: written after the move they follow, the main line's move first, the main
// line's end marked by an empty node when variations follow it; read back into the same
// places; checked on their own lines; nested as deep as a line is long.
TEST(Sgf, VariationsReadBackInTheirPlaces) {
    sgf::GameRecord g;
    g.size = 15;
    g.rule = "freestyle";
    // Held in milliseconds but written in seconds, so 90500 must come out as TM[90.5].
    g.clock_ms = 90500;
    g.moves = {{{7, 7}, false, ""}, {{8, 7}, false, "5 ms"}, {{8, 8}, false, ""}};
    // Positions: 1 hh, 2 ih, 3 ii (the main line's end); then 4 dd, 5 ee, 6 aa.
    g.variations = {{{{3, 3}, false, "tried"}, 1}, {{{4, 4}, false, ""}, 4}, {{{0, 0}, false, ""}, 3}};
    const std::string text = sgf::write_game(g);
    EXPECT_NE(text.find("SZ[15]PB[]PW[]TM[90.5]RU[freestyle]"), std::string::npos) << text;
    // aa follows the last main move. Without the empty node it would be the first continuation
    // after ii, and a reader would take it for a fourth move of the main line.
    EXPECT_NE(text.find(";B[hh]\n(;W[ih]C[5 ms]\n;B[ii]\n(;)\n(;W[aa]))\n(;W[dd]C[tried]\n;B[ee]))\n"),
              std::string::npos)
        << text;

    std::vector<sgf::GameRecord> games;
    std::string error;
    ASSERT_TRUE(sgf::read_games(text, games, error)) << error;  // the main line, up to its empty node
    EXPECT_EQ(games[0].moves.size(), 3u);
    EXPECT_TRUE(games[0].variations.empty());
    sgf::ReadOptions options;
    options.variations = true;
    ASSERT_TRUE(sgf::read_games(text, games, error, options)) << error;
    expect_same(games[0], g);
    EXPECT_EQ(games[0].rule, "freestyle");
    // The text has aa before dd, while g lists dd first, so the order of the variations may change
    // on reading and the lines are compared as sets. A set hides duplicates, hence the separate
    // count.
    EXPECT_EQ(variation_lines(games[0]), variation_lines(g));
    EXPECT_EQ(games[0].variations.size(), g.variations.size());
    EXPECT_EQ(sgf::write_game(games[0]), text);

    // A variation at each of 80 moves nests 80 deep.
    sgf::GameRecord deep;
    // Parent i is the position before move i + 1, so each variation is an alternative to that
    // move. The 80 moves fill rows 0 to 5 only, which leaves row 14 free for the variations.
    for (int i = 0; i < 80; ++i) {
        deep.moves.push_back({{i % 15, i / 15}, false, ""});
        deep.variations.push_back({{{i % 15, 14}, false, ""}, static_cast<size_t>(i)});
    }
    ASSERT_TRUE(sgf::read_games(sgf::write_game(deep), games, error, options)) << error;
    EXPECT_EQ(games[0].moves.size(), 80u);
    EXPECT_EQ(games[0].variations.size(), 80u);
}

// Each fault lies in the second branch after hh. Moves are numbered from the empty board, so the
// branch starts at move 2, with White to play.
TEST(Sgf, RefusesVariationsThatAreNotMovesOfTheirLine) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"(;SZ[15];B[hh](;W[ih])(;B[ii]))", "move 2 of a variation is not by the side to move"},
        {"(;SZ[15];B[hh](;W[ih])(;W[hh]))", "a variation's move 2 (7,7) is off the board or on a stone"},
        {"(;SZ[15];B[hh](;W[ih])(;W[ii]AB[aa]))", "setup stones (AB) are not supported"},
        {"(;SZ[15];B[hh](;W[ih])(;W[i]))", "move 2 of a variation [i] is not a point"},
        {"(;SZ[15];B[hh](;W[ih])(;W[ii];W[jj]))", "move 3 of a variation is not by the side to move"},
    };
    sgf::ReadOptions options;
    options.variations = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<sgf::GameRecord> games;
        std::string error;
        // The same text has to pass without the option, which shows that the refusal below comes
        // from checking the variation.
        EXPECT_TRUE(sgf::read_games(c.text, games, error));  // their main line is a game
        EXPECT_FALSE(sgf::read_games(c.text, games, error, options));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// The stones go down alternately, so every other point in the list is Black's. The last one, 3,6,
// joins 3,3 to 3,5 with 3,7 and 3,8.
TEST(MatchBoard, FiveThroughAStoneFromEndToEnd) {
    match::MatchBoard board = match::empty_board(15);
    // Black 3,3 .. 3,8 (six in a row, played out of order); White scattered.
    const std::vector<Point> stones = {{3, 5}, {0, 0}, {3, 3}, {0, 2}, {3, 4}, {0, 4},
                                       {3, 7}, {0, 6}, {3, 8}, {0, 8}, {3, 6}};
    for (const Point p : stones) match::place_stone(board, p);
    const std::vector<Point> line = match::five_through(board, {3, 6});
    // Must stop the test on failure, since front() and back() on an empty vector are undefined.
    // The line is expected whole, all six stones, and ordered from one end to the other even
    // though the point asked about lies inside it.
    ASSERT_EQ(line.size(), 6u);
    EXPECT_EQ(line.front().y, 3);
    EXPECT_EQ(line.back().y, 8);
    // A lone stone and an empty point both give an empty line.
    EXPECT_TRUE(match::five_through(board, {0, 0}).empty());
    EXPECT_TRUE(match::five_through(board, {5, 5}).empty());
}

}  // namespace
