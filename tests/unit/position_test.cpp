/*
 * Checks the record that make_move and undo_move keep: cells, proximity, threat summaries, hash,
 * side to move and the two stacks. Most tests play a fixed game and compare the result with values
 * worked out separately, by replaying a prefix, adding up single stones or combining the hash keys
 * by hand. The board size is read from the shared settings, so it has to be set before a position
 * is cleared or played. The last test looks at the key table itself, on whose distinct, non-zero
 * keys the hash relies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "position/position.h"
#include "position/zobrist.h"
#include "protocol/settings.h"
#include "test_support.h"

using namespace quintet;

namespace {

// Fifteen moves, so +1 moved last and -1 is to move. Stones on the edges and in the corner (14,0)
// make the updates run into the border as well as the middle of the board.
const char* MidGame = "7,7 7,8 8,8 6,6 9,9 8,7 6,8 10,10 5,9 9,7 6,7 0,1 13,14 1,1 14,0";

std::vector<Move> parse_moves(const std::string& moves) {
    std::vector<Move> out;
    std::istringstream words(moves);
    // Read as int because a stream extracts an int8_t as a character: "7" would give its character
    // code. Reading stops at the end of the text or at the first word that does not fit, and an
    // empty text gives no moves.
    int x = 0, y = 0;
    char sep = 0;
    while (words >> x >> sep >> y) out.push_back(Move{static_cast<int8_t>(x), static_cast<int8_t>(y)});
    return out;
}

bool all_zero(const ThreatSummary& s) { return s == ThreatSummary{}; }

TEST(Position, ClearEmptiesTheBoardAndKeepsStackCapacity) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MidGame);
    const size_t move_capacity = pos.move_stack.capacity();
    const size_t threat_capacity = pos.threat_stack.capacity();
    // The board arrays are larger than the board in play. This mark shows that clear touches just
    // the board_size by board_size corner of them.
    pos.cells[20][20] = 1;  // outside the 15 x 15 board: clear leaves it alone

    clear(pos);
    EXPECT_EQ(pos.side_to_move, 1);
    EXPECT_EQ(pos.move_count, 0);
    EXPECT_EQ(pos.hash, 0u);
    EXPECT_TRUE(all_zero(pos.threats[0]));
    EXPECT_TRUE(all_zero(pos.threats[1]));
    EXPECT_TRUE(pos.move_stack.empty());
    EXPECT_TRUE(pos.threat_stack.empty());
    // Capacity may grow but must not shrink, so a position that is cleared and used again need not
    // allocate for a game of the same length.
    EXPECT_GE(pos.move_stack.capacity(), move_capacity);
    EXPECT_GE(pos.threat_stack.capacity(), threat_capacity);
    for (int x = 0; x < 15; ++x) {
        for (int y = 0; y < 15; ++y) {
            ASSERT_EQ(pos.cells[x][y], 0) << x << "," << y;
            ASSERT_EQ(pos.proximity[x][y], 0) << x << "," << y;
        }
    }
    EXPECT_EQ(pos.cells[20][20], 1);
}

TEST(Position, MakeMoveKeepsTheRecordConsistent) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MidGame);
    const std::vector<Move> moves = parse_moves(MidGame);
    ASSERT_EQ(pos.move_count, static_cast<int>(moves.size()));
    ASSERT_EQ(pos.move_stack.size(), moves.size());
    ASSERT_EQ(pos.threat_stack.size(), moves.size());
    uint64_t hash = 0;
    // The hash is built up again from zero here, with +1 on even indices and -1 on odd ones,
    // instead of trusting the running value in the position.
    for (size_t i = 0; i < moves.size(); ++i) {
        const int colour = i % 2 == 0 ? 1 : -1;
        EXPECT_TRUE(pos.move_stack[i] == moves[i]) << "move " << i;
        EXPECT_EQ(pos.cells[moves[i].x][moves[i].y], colour) << "move " << i;
        hash ^= zobrist_key(colour, moves[i].x, moves[i].y, 15);
    }
    EXPECT_EQ(pos.hash, hash);
    EXPECT_EQ(pos.side_to_move, moves.size() % 2 == 0 ? 1 : -1);
    // Each entry of the threat stack holds the summaries after its move, so the top one equals the
    // current summaries. Undo depends on this: after a pop, the new top belongs to the position
    // returned to.
    EXPECT_TRUE(pos.threat_stack.back()[0] == pos.threats[0]);
    EXPECT_TRUE(pos.threat_stack.back()[1] == pos.threats[1]);
    EXPECT_TRUE(pos.last_move == moves.back());
    EXPECT_EQ(pos.last_colour, moves.size() % 2 == 1 ? 1 : -1);
}

TEST(Position, FirstStoneTakenBackLeavesTheEmptyBoard) {
    test::fresh_engine_state();
    Position pos;
    clear(pos);
    const Position empty = pos;
    make_move(pos, 7, 7);
    undo_move(pos);
    EXPECT_TRUE(test::same_position(pos, empty));
    // Once the only move is undone, the threat stack has no entry left to restore from, so the
    // summaries have to become zero by another route.
    EXPECT_TRUE(all_zero(pos.threats[0]));
    EXPECT_TRUE(all_zero(pos.threats[1]));
    // These two fields are not restored: undo leaves the point just emptied in last_move and 0 in
    // last_colour. They are therefore checked apart from same_position.
    EXPECT_TRUE(pos.last_move == (Move{7, 7}));
    EXPECT_EQ(pos.last_colour, 0);
}

TEST(Position, MakeThenUndoRestoresEveryFieldOnEveryPoint) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MidGame);
    const Position before = pos;
    for (int x = 0; x < 15; ++x) {
        for (int y = 0; y < 15; ++y) {
            if (before.cells[x][y] != 0) continue;
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
            undo_move(pos);
            // Assertions rather than expectations, because the same position is used for the next
            // point and one faulty undo would make all later comparisons meaningless.
            ASSERT_TRUE(test::same_position(pos, before));
            // The whole array is compared, including the cells beyond the 15 x 15 board, so a
            // write past the border is noticed too.
            ASSERT_EQ(std::memcmp(pos.cells, before.cells, sizeof pos.cells), 0);
            ASSERT_EQ(std::memcmp(pos.proximity, before.proximity, sizeof pos.proximity), 0);
            ASSERT_TRUE(pos.last_move == (Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}));
            ASSERT_EQ(pos.last_colour, 0);
        }
    }
}

// Undo restores the summaries from the stack, so unwinding a game passes
// through exactly the positions it was built from.
TEST(Position, UndoingAGameRetracesItsPositions) {
    test::fresh_engine_state();
    const std::vector<Move> moves = parse_moves(MidGame);
    Position pos;
    test::play(pos, MidGame);
    // The test comes before the decrement, so k runs from 14 down to 0 inside the loop and the
    // unsigned counter stops in time. After each undo, k moves remain; at 0 the prefix is empty
    // and the comparison is with a cleared board.
    for (size_t k = moves.size(); k-- > 0;) {
        undo_move(pos);
        std::string prefix;
        for (size_t i = 0; i < k; ++i) {
            prefix += std::to_string(moves[i].x) + "," + std::to_string(moves[i].y) + " ";
        }
        SCOPED_TRACE("back to \"" + prefix + "\"");
        Position expected;
        test::play(expected, prefix);
        EXPECT_TRUE(test::same_position(pos, expected));
    }
}

TEST(Position, StoneChangesProximityOnlyInsideTheBoard) {
    test::fresh_engine_state();
    struct Case {
        int x, y;
        int changed;  // points whose proximity changes
    };
    // The counts are the stone's point plus what its 8 rays reach within two steps. At (0,7) five
    // rays stay on the board, giving 1 + 5 * 2 = 11. At (1,1) all 8 neighbours exist but three
    // rays have a second point, giving 1 + 8 + 3 = 12.
    const Case cases[] = {
        {7, 7, 17},  // 24 on itself, 2 on 8 neighbours, 1 on 8 points at distance 2
        {0, 0, 7},   // 3 rays stay on the board
        {14, 14, 7}, {0, 7, 11}, {1, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Position pos;
        clear(pos);
        make_move(pos, static_cast<int8_t>(c.x), static_cast<int8_t>(c.y));
        int changed = 0, twos = 0, ones = 0;
        for (int x = 0; x < 15; ++x) {
            for (int y = 0; y < 15; ++y) {
                const int p = pos.proximity[x][y];
                changed += p != 0;
                twos += p == 2;
                ones += p == 1;
            }
        }
        EXPECT_EQ(pos.proximity[c.x][c.y], 24);
        EXPECT_EQ(changed, c.changed);
        // The extra 1 is the stone's own point with 24. The sum fails if some point has changed to
        // a value other than 24, 2 or 1.
        EXPECT_EQ(twos + ones + 1, c.changed);
    }

    Position corner;
    clear(corner);
    make_move(corner, 0, 0);
    EXPECT_EQ(corner.proximity[0][1], 2);
    EXPECT_EQ(corner.proximity[0][2], 1);
    EXPECT_EQ(corner.proximity[1][0], 2);
    EXPECT_EQ(corner.proximity[2][0], 1);
    EXPECT_EQ(corner.proximity[1][1], 2);
    EXPECT_EQ(corner.proximity[2][2], 1);

    Position centre;
    clear(centre);
    make_move(centre, 7, 7);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            EXPECT_EQ(centre.proximity[7 + dx][7 + dy], 2) << dx << "," << dy;
            // Doubling both offsets stays on the same ray, so points such as (8,9), a knight's
            // step away, are not among those expected to change.
            EXPECT_EQ(centre.proximity[7 + 2 * dx][7 + 2 * dy], 1) << dx << "," << dy;
        }
    }
}

TEST(Position, ProximityIsTheSumOverAllStones) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MidGame);
    int expected[15][15] = {};
    for (const Move m : parse_moves(MidGame)) {
        // Each stone is placed alone and so has colour +1, though half the game belongs to -1; the
        // sums agree only if proximity ignores colour. For (7,7) they give 24 for itself, 6 * 2
        // for six neighbours and 3 * 1 for (9,9), (5,9) and (9,7), together 39.
        Position single;
        clear(single);
        make_move(single, m.x, m.y);
        for (int x = 0; x < 15; ++x) {
            for (int y = 0; y < 15; ++y) expected[x][y] += single.proximity[x][y];
        }
    }
    for (int x = 0; x < 15; ++x) {
        for (int y = 0; y < 15; ++y) EXPECT_EQ(pos.proximity[x][y], expected[x][y]) << x << "," << y;
    }
}

TEST(Position, HashDependsOnlyOnWhichStonesStandWhere) {
    test::fresh_engine_state();
    // Same +1 stones {7,7 7,8 7,9} and -1 stones {8,8 9,9}, in two orders.
    Position a, b;
    test::play(a, "7,7 8,8 7,8 9,9 7,9");
    test::play(b, "7,9 9,9 7,7 8,8 7,8");
    EXPECT_NE(a.hash, 0u);
    // Keys are combined with XOR, where order does not matter, so different move orders meet in
    // the same hash.
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.move_count, b.move_count);
    EXPECT_EQ(a.side_to_move, b.side_to_move);

    // The same points with the colours swapped hash differently.
    Position plus_first, minus_first;
    test::play(plus_first, "7,7 8,8 7,8 9,9");
    test::play(minus_first, "8,8 7,7 9,9 7,8");
    EXPECT_NE(plus_first.hash, minus_first.hash);
}

// A key is entry x*N + y of its colour's half, N the board size.
TEST(Position, HashUsesTheKeyOfTheBoardIndex) {
    test::fresh_engine_state();
    struct Case {
        int board;
        const char* moves;
        std::vector<int> keys;  // indices into the 1800 keys
    };
    // On a board of 15 the point (1,0) has index 1 * 15 + 0 = 15, the same as (0,15) on a board of
    // 16. The keys of -1 start at 900, so (2,3) on a board of 20 uses 900 + 2 * 20 + 3 = 943. The
    // point (29,29) on a board of 30 reaches 899, the last key of +1.
    const Case cases[] = {
        {15, "1,0", {15}},
        {16, "0,15", {15}},
        {15, "3,4", {3 * 15 + 4}},
        {19, "3,4", {3 * 19 + 4}},
        {30, "29,29", {899}},
        {6, "5,5 0,0", {35, 900 + 0}},
        {15, "0,0 2,3", {0, 900 + 33}},
        {20, "0,0 2,3", {0, 900 + 43}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.board) + ": " + c.moves);
        // Set before play, since both the cleared area and the key index depend on it.
        settings.board_size = c.board;
        Position pos;
        test::play(pos, c.moves);
        uint64_t expected = 0;
        for (int k : c.keys) expected ^= ZobristTable[k];
        EXPECT_EQ(pos.hash, expected);
    }
    // Same point, different board: different key.
    EXPECT_NE(zobrist_key(1, 3, 4, 15), zobrist_key(1, 3, 4, 19));
    EXPECT_NE(zobrist_key(1, 3, 4, 15), zobrist_key(-1, 3, 4, 15));
}

TEST(ZobristTable, KeysAreDistinctAndNonZero) {
    test::fresh_engine_state();
    std::vector<uint64_t> keys(ZobristTable.begin(), ZobristTable.end());
    ASSERT_EQ(keys.size(), 1800u);
    // A zero key would leave the hash unchanged when its stone is placed, and two equal keys would
    // cancel each other out.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0u), 0);
    std::sort(keys.begin(), keys.end());
    // After sorting, equal keys would stand side by side, so finding no equal neighbours proves
    // that all 1800 differ.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

}  // namespace
