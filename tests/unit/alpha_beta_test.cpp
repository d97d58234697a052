#include <gtest/gtest.h>

#include <vector>

#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/alpha_beta.h"
#include "search/evaluation.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "test_support.h"

using namespace quintet;

namespace {

// Two stones, ones only: not decided, static value 0 for the side to move.
const char* const QuietPosition = "7,7 7,8";
const Move Sentinel{0, 0};

// The parent nodes below search a move list planted in the cache, and every child
// answers from a planted table entry, so each child costs exactly one call per window
// it is searched with. The parent searches (0, 100) at depth 1, so a child is first
// probed with (-1, 0) and, on a re-search, with (-100, 0).
constexpr int32_t Alpha = 0;
constexpr int32_t Beta = 100;

// Child entries that make the parent see the score s.
TTEntry cuts_with(int32_t s) { return TTEntry{UpperBound, 0, -s}; }    // s >= Beta
TTEntry below_alpha(int32_t s) { return TTEntry{LowerBound, 0, -s}; }  // s < Alpha
TTEntry at_alpha() { return TTEntry{LowerBound, 0, -Alpha}; }          // s == Alpha, both windows
TTEntry child_proven(int32_t child_score) { return TTEntry{Proven, ProvenDepth, child_score}; }

const Move ParentMoves[] = {{6, 6}, {6, 7}, {6, 8}};

// Plays the quiet position, plants its move list (the first children.size() of
// ParentMoves) and one table entry per child, and a sentinel best move for the parent.
void plant_parent(Position& pos, const std::vector<TTEntry>& children) {
    test::play(pos, QuietPosition);
    MoveList list;
    for (size_t i = 0; i < children.size(); ++i) {
        const Move m = ParentMoves[i];
        list.push_back(ScoredMove{m, static_cast<int32_t>(100 - i)});
        make_move(pos, m.x, m.y);
        tt_store(pos.hash, children[i]);
        undo_move(pos);
    }
    move_cache_store(pos.move_count, pos.hash, list);
    best_move_store(pos.hash, Sentinel);
}

int32_t search_and_check(Position& pos, int32_t alpha, int32_t beta, int32_t depth) {
    const Position before = pos;
    const int32_t score = alpha_beta(pos, alpha, beta, depth);
    EXPECT_TRUE(test::same_position(pos, before));
    return score;
}

struct Stored {
    bool present;
    uint8_t kind;
    int8_t depth;
    int32_t score;
};
constexpr Stored Nothing{false, 0, 0, 0};

void expect_stored(uint64_t hash, const Stored& expected) {
    const TTEntry* entry = tt_find(hash);
    if (!expected.present) {
        EXPECT_EQ(entry, nullptr);
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, expected.kind);
    EXPECT_EQ(entry->depth, expected.depth);
    EXPECT_EQ(entry->score, expected.score);
}

// The parent's BestMoveTable entry after the search: absent (erased), or this move
// (Sentinel when the search left the planted one alone).
struct BestMove {
    bool present;
    Move move;
};

void expect_best_move(uint64_t hash, const BestMove& expected) {
    const Move* found = best_move_find(hash);
    if (!expected.present) {
        EXPECT_EQ(found, nullptr);
        return;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->x, expected.move.x);
    EXPECT_EQ(found->y, expected.move.y);
}

}  // namespace

// The probe answers only from entries that fit both the depth and the window. A node
// that is not answered searches its one planted move (a child proven won for the
// opponent), so it takes two calls and ends as a proven loss.
TEST(AlphaBetaProbe, EntriesAnswerOnlyWhereTheRulesAllow) {
    struct Case {
        const char* name;
        TTEntry entry;
        int32_t alpha, beta, depth;
        bool answers;
    };
    const Case cases[] = {
        {"exact inside the window", {Exact, 3, 50}, 0, 100, 3, true},
        {"exact equal to alpha", {Exact, 3, 0}, 0, 100, 3, false},
        {"exact equal to beta", {Exact, 3, 100}, 0, 100, 3, false},
        {"exact from a deeper search", {Exact, 4, 50}, 0, 100, 3, false},
        {"lower bound at its depth", {LowerBound, 5, 100}, 0, 100, 5, true},
        {"lower bound above beta", {LowerBound, 5, 100}, 0, 90, 5, true},
        {"lower bound probed shallower", {LowerBound, 5, 100}, 0, 100, 4, false},
        {"lower bound probed deeper", {LowerBound, 5, 100}, 0, 100, 6, false},
        {"lower bound below beta", {LowerBound, 5, 100}, 0, 101, 5, false},
        {"upper bound equal to alpha", {UpperBound, 5, -20}, -20, 100, 5, true},
        {"upper bound above alpha", {UpperBound, 5, -20}, -21, 100, 5, false},
        {"upper bound probed shallower", {UpperBound, 5, -20}, -20, 100, 4, false},
        {"proven win at another depth", {Proven, ProvenDepth, WinScore}, 0, 100, 1, true},
        {"proven win far outside the window", {Proven, ProvenDepth, WinScore}, -5, 5, 6, true},
        {"proven loss", {Proven, ProvenDepth, LossScore}, 0, 100, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        plant_parent(pos, {child_proven(WinScore)});
        tt_store(pos.hash, c.entry);
        const int32_t score = search_and_check(pos, c.alpha, c.beta, c.depth);
        if (c.answers) {
            EXPECT_EQ(score, c.entry.score);
            EXPECT_EQ(search_counters.alpha_beta_calls, 1u);
            expect_stored(pos.hash, {true, c.entry.kind, c.entry.depth, c.entry.score});
        } else {
            EXPECT_EQ(score, LossScore);
            EXPECT_EQ(search_counters.alpha_beta_calls, 2u);
            expect_stored(pos.hash, {true, Proven, ProvenDepth, LossScore});
        }
    }
}

// A child's null-window result s is searched again with the full window exactly when
// alpha <= s < beta: s equal to alpha does, s just below alpha and s equal to beta do not.
TEST(AlphaBetaMoveLoop, ReSearchWhenNullWindowResultIsInsideOrAtAlpha) {
    struct Case {
        const char* name;
        TTEntry child;
        uint64_t calls;
        int32_t score;
    };
    const Case cases[] = {
        {"s equal to alpha", at_alpha(), 3, Alpha},
        {"s just below alpha", below_alpha(Alpha - 1), 2, Alpha - 1},
        {"s equal to beta", cuts_with(Beta), 2, Beta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        plant_parent(pos, {c.child});
        EXPECT_EQ(search_and_check(pos, Alpha, Beta, 1), c.score);
        EXPECT_EQ(search_counters.alpha_beta_calls, c.calls);
    }
}

// What a finished node stores, and what it does to the parent's best move.
TEST(AlphaBetaMoveLoop, StoreRulesAfterTheLoop) {
    struct Case {
        const char* name;
        std::vector<TTEntry> children;
        int32_t score;
        uint64_t calls;
        Stored stored;
        BestMove best;
    };
    const Case cases[] = {
        {"equal cut-offs keep the first",
         {cuts_with(150), cuts_with(150), cuts_with(150)},
         150,
         2,
         {true, LowerBound, 1, 150},
         {true, ParentMoves[0]}},
        {"cut-off after a weak move",
         {below_alpha(-20), cuts_with(150), cuts_with(200)},
         150,
         3,
         {true, LowerBound, 1, 150},
         {true, ParentMoves[1]}},
        {"best equal to alpha is exact",
         {below_alpha(-20), at_alpha(), below_alpha(-5)},
         Alpha,
         5,
         {true, Exact, 1, Alpha},
         {true, Sentinel}},
        {"every move below alpha",
         {below_alpha(-20), below_alpha(-30), below_alpha(-20)},
         -20,
         4,
         {true, UpperBound, 1, -20},
         {false, {}}},
        {"every move loses",
         {child_proven(WinScore), child_proven(WinScore), child_proven(WinScore)},
         LossScore,
         4,
         {true, Proven, ProvenDepth, LossScore},
         {true, Sentinel}},
        {"a move wins",
         {below_alpha(-20), child_proven(LossScore), cuts_with(150)},
         WinScore,
         3,
         {true, Proven, ProvenDepth, WinScore},
         {true, Sentinel}},
        {"no moves at all", {}, LossScore, 1, {true, Proven, ProvenDepth, LossScore}, {true, Sentinel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        plant_parent(pos, c.children);
        EXPECT_EQ(search_and_check(pos, Alpha, Beta, 1), c.score);
        EXPECT_EQ(search_counters.alpha_beta_calls, c.calls);
        expect_stored(pos.hash, c.stored);
        expect_best_move(pos.hash, c.best);
        EXPECT_FALSE(SearchAborted);
    }
}

// A node stops between moves when the clock has run out and then stores nothing; once
// any node has stopped, finished nodes keep only proven values.
TEST(AlphaBetaMoveLoop, StopOnTimeAndAbortedTurnStores) {
    struct Case {
        const char* name;
        bool out_of_time;
        bool aborted_before;
        std::vector<TTEntry> children;
        int32_t score;
        uint64_t calls;
        Stored stored;
        BestMove best;
        bool aborted_after;
    };
    const Case cases[] = {
        {"stops after the first move",
         true,
         false,
         {below_alpha(-20), below_alpha(-30)},
         -20,
         2,
         Nothing,
         {true, Sentinel},
         true},
        {"losing every finished move proves no loss",
         true,
         false,
         {child_proven(WinScore), child_proven(WinScore)},
         UnprovenLossScore,
         2,
         Nothing,
         {true, Sentinel},
         true},
        {"a cut-off is not followed by the time test",
         true,
         false,
         {cuts_with(150), below_alpha(-30)},
         150,
         2,
         {true, LowerBound, 1, 150},
         {true, ParentMoves[0]},
         false},
        {"aborted turn keeps no lower bound",
         false,
         true,
         {cuts_with(150), below_alpha(-30)},
         150,
         2,
         Nothing,
         {true, Sentinel},
         true},
        {"aborted turn keeps no upper bound",
         false,
         true,
         {below_alpha(-20), below_alpha(-30)},
         -20,
         3,
         Nothing,
         {true, Sentinel},
         true},
        {"aborted turn keeps a proven loss",
         false,
         true,
         {child_proven(WinScore), child_proven(WinScore)},
         LossScore,
         3,
         {true, Proven, ProvenDepth, LossScore},
         {true, Sentinel},
         true},
        {"aborted turn keeps a proven win",
         false,
         true,
         {child_proven(LossScore), below_alpha(-30)},
         WinScore,
         2,
         {true, Proven, ProvenDepth, WinScore},
         {true, Sentinel},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        if (c.out_of_time) {
            settings.live.turn_budget_ms = -20;
            start_turn_clock();
        }
        SearchAborted = c.aborted_before;
        Position pos;
        plant_parent(pos, c.children);
        EXPECT_EQ(search_and_check(pos, Alpha, Beta, 1), c.score);
        EXPECT_EQ(search_counters.alpha_beta_calls, c.calls);
        expect_stored(pos.hash, c.stored);
        expect_best_move(pos.hash, c.best);
        EXPECT_EQ(SearchAborted, c.aborted_after);
    }
}

// The clock cuts a node after its first move, which loses: the node returns no proof, and
// its parent, which cuts off on that value, stores none either (a proven win stored here
// would answer later turns and games).
TEST(AlphaBetaMoveLoop, ACutNodeProvesNothingToItsParent) {
    test::fresh_engine_state();
    settings.live.turn_budget_ms = -20;
    start_turn_clock();
    Position pos;
    test::play(pos, QuietPosition);
    const uint64_t parent = pos.hash;
    move_cache_store(pos.move_count, pos.hash, test::tagged("6,6 6,7"));
    make_move(pos, 6, 6);
    const uint64_t node = pos.hash;
    const MoveList node_moves = test::tagged("5,5 5,6");
    move_cache_store(pos.move_count, pos.hash, node_moves);
    for (const ScoredMove& m : node_moves) {
        make_move(pos, m.move.x, m.move.y);
        tt_store(pos.hash, child_proven(WinScore));
        undo_move(pos);
    }
    undo_move(pos);

    EXPECT_EQ(search_and_check(pos, Alpha, Beta, 2), UnprovenWinScore);
    EXPECT_TRUE(SearchAborted);
    expect_stored(node, Nothing);
    expect_stored(parent, Nothing);
}

// A horizon node asks the threat search only when its static value lies strictly inside
// the negated window; null windows can never satisfy that.
TEST(AlphaBetaHorizon, ThreatSearchOnlyInsideTheNegatedWindow) {
    struct Case {
        const char* name;
        const char* moves;
        int32_t alpha, beta;
        bool calls_threat_search;
    };
    const char* const Leading = "7,7 0,0 7,8 0,14";  // side to move has an open two: 252
    const Case cases[] = {
        {"null window", QuietPosition, 10, 11, false},
        {"null window around the value", QuietPosition, -1, 0, false},
        {"wide window", QuietPosition, -100, 100, true},
        {"narrowest window around the value", QuietPosition, -1, 1, true},
        {"value on the lower end of the negated window", QuietPosition, 0, 100, false},
        {"value on the upper end of the negated window", QuietPosition, -100, 0, false},
        {"value above the negated window", Leading, -100, 100, false},
        {"value inside a wider window", Leading, -300, 300, true},
        {"value inside the negated window only", Leading, -300, 100, true},
        {"value inside the window only", Leading, -100, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        const int32_t v = static_eval(pos);
        EXPECT_EQ(search_and_check(pos, c.alpha, c.beta, 0), v);
        EXPECT_EQ(search_counters.threat_search_calls > 0, c.calls_threat_search);
        EXPECT_EQ(search_counters.alpha_beta_calls, 1u);
        EXPECT_EQ(tt_size(), 0u);  // unproven horizon nodes store nothing
    }
}

TEST(AlphaBetaHorizon, ProvenThreatWinIsStoredAndReturned) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,5 0,0 7,6 0,14 7,7 14,0");  // side to move has an open three
    const int32_t v = static_eval(pos);
    ASSERT_GT(v, 0);
    ASSERT_LT(v, 1000);

    // Outside the negated window the static value is returned unasked.
    EXPECT_EQ(search_and_check(pos, -100, 100, 0), v);
    EXPECT_EQ(search_counters.threat_search_calls, 0u);

    EXPECT_EQ(search_and_check(pos, -1000, 1000, 0), WinScore);
    expect_stored(pos.hash, {true, Proven, ProvenDepth, WinScore});
}

// A decided position is a proven loss for the side to move, also in an aborted turn.
TEST(AlphaBetaOutcome, DecidedPositionIsStoredAsProvenLoss) {
    for (bool aborted : {false, true}) {
        SCOPED_TRACE(aborted ? "aborted turn" : "normal turn");
        test::fresh_engine_state();
        SearchAborted = aborted;
        Position pos;
        test::play(pos, "7,4 0,0 7,5 0,14 7,6 14,0 7,7");  // +1 open four, -1 to move
        EXPECT_EQ(search_and_check(pos, -100, 100, 3), LossScore);
        EXPECT_EQ(search_counters.alpha_beta_calls, 1u);
        expect_stored(pos.hash, {true, Proven, ProvenDepth, LossScore});
    }
}

// A real two-ply search from a quiet position: it ends with a non-proven value, stores
// an entry of its own depth, and a second identical call is answered from that entry
// when the value lies strictly inside the window.
TEST(AlphaBetaSearch, RealSearchLeavesPositionAndReusesItsEntry) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7 7,8 8,8");
    const int32_t first = search_and_check(pos, LossScore, WinScore, 2);
    EXPECT_GT(search_counters.alpha_beta_calls, 1u);
    const TTEntry* entry = tt_find(pos.hash);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, Exact);
    EXPECT_EQ(entry->depth, 2);
    EXPECT_EQ(entry->score, first);

    search_counters = SearchCounters{};
    EXPECT_EQ(search_and_check(pos, LossScore, WinScore, 2), first);
    EXPECT_EQ(search_counters.alpha_beta_calls, 1u);
}
