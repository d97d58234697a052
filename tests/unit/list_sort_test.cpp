// The sort of long move lists must put tied scores in the order GCC's std::sort does, so
// that every build (the browser edition's library sorts otherwise) visits the same nodes.
// Checked against the library this test is built with, which is GCC's.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "search/list_sort.h"
#include "search/scored_move.h"

namespace quintet {
namespace {

// Moves numbered by their place in the input, so that the order of tied scores shows.
std::vector<ScoredMove> numbered(const std::vector<int32_t>& scores) {
    std::vector<ScoredMove> list;
    for (size_t i = 0; i < scores.size(); ++i)
        list.push_back(ScoredMove{Move{static_cast<int8_t>(i % 30), static_cast<int8_t>(i / 30)}, scores[i]});
    return list;
}

bool same_order(const std::vector<ScoredMove>& a, const std::vector<ScoredMove>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ScoredMove& p, const ScoredMove& q) { return p.move == q.move && p.score == q.score; });
}

const auto greater = [](const ScoredMove& a, const ScoredMove& b) { return a.score > b.score; };

// Score lists of every size a board gives, with few distinct values (many ties), and the
// shapes that steer a quicksort's pivots: sorted, reversed, all equal, organ pipe.
std::vector<std::vector<int32_t>> inputs() {
    std::mt19937 random(20);
    std::vector<std::vector<int32_t>> all;
    for (const int n : {0, 1, 2, 16, 17, 33, 64, 100, 225, 400, 900}) {
        for (const int distinct : {1, 3, 12, 1000}) {
            std::vector<int32_t> v(static_cast<size_t>(n));
            for (auto& s : v) s = static_cast<int32_t>(random() % static_cast<unsigned>(distinct)) * 7 - 20;
            all.push_back(v);
        }
        std::vector<int32_t> up(static_cast<size_t>(n)), pipe(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            up[static_cast<size_t>(i)] = i / 3;
            pipe[static_cast<size_t>(i)] = std::min(i, n - 1 - i);
        }
        all.push_back(up);
        all.push_back(std::vector<int32_t>(up.rbegin(), up.rend()));
        all.push_back(pipe);
    }
    return all;
}

TEST(ListSort, OrdersTiesAsTheNativeLibrarysSort) {
#if !defined(__GLIBCXX__)
    GTEST_SKIP() << "the order to match is that of GCC's library";
#endif
    for (const auto& scores : inputs()) {
        SCOPED_TRACE(std::to_string(scores.size()) + " moves");
        std::vector<ScoredMove> expected = numbered(scores), got = expected;
        std::sort(expected.begin(), expected.end(), greater);
        introsort(got.data(), got.data() + got.size(), greater);
        EXPECT_TRUE(same_order(got, expected));
    }
}

// Past its depth limit the sort finishes a run with a heap sort, which is the library's
// partial_sort over the whole run.
TEST(ListSort, HeapSortPastTheDepthLimitOrdersTiesAsTheLibrary) {
#if !defined(__GLIBCXX__)
    GTEST_SKIP() << "the order to match is that of GCC's library";
#endif
    for (const auto& scores : inputs()) {
        SCOPED_TRACE(std::to_string(scores.size()) + " moves");
        std::vector<ScoredMove> expected = numbered(scores), got = expected;
        std::partial_sort(expected.begin(), expected.end(), expected.end(), greater);
        auto less = greater;
        list_sort_detail::heap_sort(got.data(), got.data() + got.size(), less);
        EXPECT_TRUE(same_order(got, expected));
    }
}

}  // namespace
}  // namespace quintet
