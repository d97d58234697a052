/*
 * Checks how a list of candidate moves is ordered, first through sort_by_score alone and then
 * through node_moves on real positions. On a first visit node_moves scans, scores, sorts and
 * caches the list; a later visit reads the cached list under move_count and hash and moves the
 * stored cut-off move forward. The tests steer it through that shared cache and the table of best
 * moves, so each resets the engine state before it plays or plants anything. Results are compared
 * as text of the form "x,y:score".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "position/candidates.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "search/move_order.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "test_support.h"

using namespace quintet;

namespace {

ScoredMove entry(int x, int y, int32_t score) {
    return ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, score};
}

// Entry i sits at point (i / 30, i % 30), so equal scores stay tellable apart.
MoveList numbered(const std::vector<int32_t>& scores) {
    MoveList list;
    for (size_t i = 0; i < scores.size(); ++i) {
        list.push_back(entry(static_cast<int>(i / 30), static_cast<int>(i % 30), scores[i]));
    }
    return list;
}

// Scores from a fixed generator with few distinct values (many ties), the extremes included.
std::vector<int32_t> tie_heavy_scores(size_t n, uint32_t seed) {
    // The value 3 is listed twice, so it turns up about twice as often as the others and even
    // short lists tend to hold ties. LossScore and WinScore are there to expose a comparison that
    // subtracts scores and overflows.
    const int32_t values[] = {LossScore, -500, 0, 3, 3, 40, 10000, WinScore};
    std::vector<int32_t> scores;
    uint32_t state = seed;
    for (size_t i = 0; i < n; ++i) {
        // The unsigned product wraps modulo 2^32, which is well defined, so a seed gives the same
        // scores on every platform. The low bits of such a generator repeat quickly, hence the
        // shift by 16 before the remainder is taken.
        state = state * 1664525u + 1013904223u;
        scores.push_back(values[(state >> 16) % std::size(values)]);
    }
    return scores;
}

// Strictly greater, as the standard sorts require: with >= two equal scores would each come before
// the other. It also lets is_sorted accept neighbours with equal scores.
bool by_score_desc(const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; }

}  // namespace

TEST(SortByScore, ShortListsAreStable) {
    // The sizes end at 32, the last length for which stability is promised. Lengths 0 and 1 check
    // that nothing is read from a list with no pair to compare.
    for (size_t n : {0u, 1u, 2u, 7u, 31u, 32u}) {
        SCOPED_TRACE(n);
        test::fresh_engine_state();
        const MoveList input = numbered(tie_heavy_scores(n, static_cast<uint32_t>(n) + 7));
        MoveList expected = input;
        std::stable_sort(expected.begin(), expected.end(), by_score_desc);
        MoveList list = input;
        sort_by_score(list);
        EXPECT_EQ(test::list_text(list), test::list_text(expected));
    }
}

// Beyond 32 entries the order of equal scores is free; the list must still be a
// descending permutation of its input.
TEST(SortByScore, LongListsAreDescendingPermutations) {
    for (size_t n : {33u, 64u, 500u}) {
        SCOPED_TRACE(n);
        test::fresh_engine_state();
        const MoveList input = numbered(tie_heavy_scores(n, static_cast<uint32_t>(n)));
        MoveList list = input;
        sort_by_score(list);
        // The later is_sorted check would also pass for a list that had lost entries, so the size
        // is compared first.
        ASSERT_EQ(list.size(), input.size());
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), by_score_desc));
        // All points in the input differ, so this order has no ties and std::sort can give just
        // one result. Two lists sorted this way are equal exactly when they hold the same entries
        // with the same scores.
        auto by_point = [](const ScoredMove& a, const ScoredMove& b) {
            return a.move.x != b.move.x ? a.move.x < b.move.x : a.move.y < b.move.y;
        };
        MoveList sorted_input = input, sorted_output = list;
        std::sort(sorted_input.begin(), sorted_input.end(), by_point);
        std::sort(sorted_output.begin(), sorted_output.end(), by_point);
        EXPECT_EQ(test::list_text(sorted_output), test::list_text(sorted_input));
    }
}

// The open three position keeps (7,5) and (7,9), both scoring 315 for side +1.
TEST(NodeMoves, FirstVisitIgnoresTheCutOffMoveSecondVisitPromotesIt) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7 0,0 7,6 0,14 7,8 14,0");
    const Position before = pos;
    // Stored before the first visit on purpose: the first call could already find this move, and
    // must still leave (7,9) at 315 behind (7,5).
    best_move_store(pos.hash, Move{7, 9});

    const MoveList first = node_moves(pos);
    EXPECT_EQ(test::list_text(first), "7,5:315 7,9:315");
    EXPECT_EQ(score_point(pos, 7, 5, 1), 315);
    const auto cached = test::cached_list(pos.move_count, pos.hash);
    ASSERT_TRUE(cached);
    EXPECT_EQ(test::list_text(*cached), test::list_text(first));

    // Both scores were 315 with (7,5) ahead by scan order. The second visit gives (7,9) the score
    // 10000 and sorts again, which swaps the two.
    const MoveList second = node_moves(pos);
    EXPECT_EQ(test::list_text(second), "7,9:10000 7,5:315");
    // The promotion went into the node's copy only.
    EXPECT_EQ(test::list_text(*test::cached_list(pos.move_count, pos.hash)), "7,5:315 7,9:315");
    EXPECT_TRUE(test::same_position(pos, before));
}

// Side -1 to move against the open two 7,7 8,7: nothing is filtered away, so the list is every
// empty point of proximity 2 or more, scored for side -1, highest first, ties in scan order.
TEST(NodeMoves, FirstVisitIsTheScoredScanSortedHighestFirst) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7 7,8 8,7");
    const Position before = pos;
    const MoveList list = node_moves(pos);
    EXPECT_TRUE(test::same_position(pos, before));

    // Matches a scan with x in the outer loop and y in the inner one: a smaller index means the
    // point was met earlier.
    auto scan_index = [](const ScoredMove& m) { return m.move.x * BoardStride + m.move.y; };
    size_t near_points = 0;
    for (int x = 0; x < settings.board_size; ++x) {
        for (int y = 0; y < settings.board_size; ++y) {
            if (pos.cells[x][y] == 0 && pos.proximity[x][y] >= 2) ++near_points;
        }
    }
    // Equal size alone would allow a point listed twice in place of another. The loop below
    // excludes that: a repeated point has the same score, so it falls in one run of ties, where
    // the scan index must strictly rise.
    EXPECT_EQ(list.size(), near_points);
    for (size_t i = 0; i < list.size(); ++i) {
        const ScoredMove& m = list[i];
        SCOPED_TRACE(testing::Message() << int{m.move.x} << "," << int{m.move.y});
        EXPECT_EQ(pos.cells[m.move.x][m.move.y], 0);
        EXPECT_GE(pos.proximity[m.move.x][m.move.y], 2);
        EXPECT_EQ(m.score, score_point(pos, m.move.x, m.move.y, -1));
        if (i > 0) {
            EXPECT_GE(list[i - 1].score, m.score);
            if (list[i - 1].score == m.score) {
                EXPECT_LT(scan_index(list[i - 1]), scan_index(m));
            }
        }
    }
    // The tie rule above is only shown if the position has ties.
    const bool has_tie = std::adjacent_find(list.begin(), list.end(), [](const ScoredMove& a, const ScoredMove& b) {
                             return a.score == b.score;
                         }) != list.end();
    EXPECT_TRUE(has_tie) << test::list_text(list);
}

// One stone: its 8 neighbours all score 33 for side -1 and keep their scan order.
TEST(NodeMoves, EqualScoresKeepScanOrder) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7");
    // The points two steps away have proximity 1, below the 2 a candidate needs, so just the 8
    // neighbours remain.
    EXPECT_EQ(test::list_text(node_moves(pos)), "6,6:33 6,7:33 6,8:33 7,6:33 7,8:33 8,6:33 8,7:33 8,8:33");
}

// Second visits, from a list planted in the cache under the position's own key.
TEST(NodeMoves, SecondVisitPromotesTheCutOffMove) {
    struct Case {
        const char* name;
        MoveList cached;
        // With nullopt no move is stored for the position, which differs from storing a move that
        // the list lacks.
        std::optional<Move> cut_off;
        const char* expected;
    };
    // Some planted lists are out of order, to show whether a sort took place. With scores 5, 50, 7
    // and no cut-off move the order stays as planted, while a stored move absent from the list
    // still causes a sort.
    const Case cases[] = {
        {"promoted to first",
         {entry(6, 6, 500), entry(6, 7, 300), entry(6, 8, 100)},
         Move{6, 8},
         "6,8:10000 6,6:500 6,7:300"},
        {"a score above 10000 stays ahead",
         {entry(6, 6, 20000), entry(6, 7, 300), entry(6, 8, 100)},
         Move{6, 8},
         "6,6:20000 6,8:10000 6,7:300"},
        {"set to 10000, not raised by it",
         {entry(6, 6, 30000), entry(6, 7, 20000), entry(6, 8, 5)},
         Move{6, 6},
         "6,7:20000 6,6:10000 6,8:5"},
        {"a tie with an existing 10000 stays behind it",
         {entry(6, 6, 10000), entry(6, 7, 40), entry(6, 8, 40)},
         Move{6, 8},
         "6,6:10000 6,8:10000 6,7:40"},
        {"only the first equal entry",
         {entry(6, 6, 50), entry(6, 8, 7), entry(6, 8, 6)},
         Move{6, 8},
         "6,8:10000 6,6:50 6,8:6"},
        {"cut-off move not in the list: re-sorted, scores kept",
         {entry(6, 6, 5), entry(6, 7, 50), entry(6, 8, 7), entry(7, 6, 7)},
         Move{9, 9},
         "6,7:50 6,8:7 7,6:7 6,6:5"},
        {"no cut-off move: the cached order",
         {entry(6, 6, 5), entry(6, 7, 50), entry(6, 8, 7)},
         std::nullopt,
         "6,6:5 6,7:50 6,8:7"},
        {"empty list", {}, Move{6, 6}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case plays the same stone and so uses the same keys. Without a reset, the move
        // stored by one case would still be there for the case that expects none.
        test::fresh_engine_state();
        Position pos;
        test::play(pos, "7,7");
        const Position before = pos;
        move_cache_store(pos.move_count, pos.hash, c.cached);
        if (c.cut_off) best_move_store(pos.hash, *c.cut_off);

        EXPECT_EQ(test::list_text(node_moves(pos)), c.expected);
        EXPECT_EQ(test::list_text(*test::cached_list(pos.move_count, pos.hash)), test::list_text(c.cached));
        EXPECT_TRUE(test::same_position(pos, before));
    }
}

// The cut-off move of another position is not used.
TEST(NodeMoves, CutOffMoveOfAnotherPositionIsIgnored) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7");
    move_cache_store(pos.move_count, pos.hash, {entry(6, 6, 5), entry(6, 7, 50)});
    // The hash differs in a single bit. Had the move been used, (6,6) would show 10000; had it
    // merely caused a sort, (6,7) with 50 would come first.
    best_move_store(pos.hash ^ 1, Move{6, 6});
    EXPECT_EQ(test::list_text(node_moves(pos)), "6,6:5 6,7:50");
}

TEST(NodeMoves, FullBoardGivesAnEmptyListAndCachesIt) {
    test::fresh_engine_state(6);
    Position pos;
    std::string all;
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 6; ++y) all += std::to_string(x) + "," + std::to_string(y) + " ";
    }
    // Moves alternate colours in scan order until all 36 points are taken, so the scan has no
    // empty point to offer.
    test::play(pos, all);
    ASSERT_EQ(pos.move_count, 36);
    EXPECT_TRUE(node_moves(pos).empty());
    const auto cached = test::cached_list(36, pos.hash);
    // An empty cached list and no cached list are different results; this line tells them apart
    // before the list is read.
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->empty());
}
