#include <gtest/gtest.h>

#include <string>

#include "protocol/settings.h"
#include "search/search_counters.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "test_support.h"
#include "threats/threat_search.h"

using namespace quintet;

namespace {

// Every outside call must leave the board and the ply counter as it found them,
// whatever the answer.
bool search_and_check(Position& pos, bool attacker_to_move) {
    const Position before = pos;
    const bool won = threat_search(pos, attacker_to_move);
    EXPECT_TRUE(test::same_position(pos, before));
    EXPECT_EQ(threat_ply, 1);
    return won;
}

void expect_proven(uint64_t hash, int32_t score) {
    const TTEntry* entry = tt_find(hash);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, Proven);
    EXPECT_EQ(entry->depth, ProvenDepth);
    EXPECT_EQ(entry->score, score);
}

// Side +1 to move with an open three on row 7 (5..7); side -1 has three scattered stones.
const char* const OpenThreeToMove = "7,5 0,0 7,6 0,14 7,7 14,0";
// +1 holds (7,3)-(7,6), closed at (7,2): (7,7) makes five.
const char* const FiveInOne = "7,3 7,2 7,4 0,0 7,5 0,14 7,6 14,14";
// Only open twos on the board; (7,7) makes two open threes at once.
const char* const DoubleOpenThree = "7,5 0,0 7,6 0,14 5,7 14,0 6,7 14,14";
// Two stones each, nothing but ones on the board.
const char* const QuietPosition = "7,7 7,8";

}  // namespace

// A Proven entry ends the search before the clock or the board is looked at: one call,
// and the answer depends only on whether the stored score is the one this role needs.
TEST(ThreatSearchProbe, ProvenEntriesAnswerAtOnce) {
    struct Case {
        const char* moves;
        int32_t stored;
        bool attacker_to_move;
        bool expected;
    };
    const Case cases[] = {
        {QuietPosition, WinScore, true, true},      // no threat on the board, still true
        {OpenThreeToMove, LossScore, true, false},  // a real win exists, still false
        {QuietPosition, LossScore, false, true},
        {OpenThreeToMove, WinScore, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moves) + " stored " + std::to_string(c.stored) +
                     (c.attacker_to_move ? " attacker" : " defender"));
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        tt_store(pos.hash, TTEntry{Proven, ProvenDepth, c.stored});
        EXPECT_EQ(search_and_check(pos, c.attacker_to_move), c.expected);
        EXPECT_EQ(search_counters.threat_search_calls, 1u);
        expect_proven(pos.hash, c.stored);
        EXPECT_EQ(tt_size(), 1u);
    }
}

TEST(ThreatSearchProbe, BoundEntriesAreIgnored) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, OpenThreeToMove);
    tt_store(pos.hash, TTEntry{LowerBound, 3, -500});
    EXPECT_TRUE(search_and_check(pos, true));
    EXPECT_GT(search_counters.threat_search_calls, 1u);
    expect_proven(pos.hash, WinScore);
}

// Forced wins found within the threes stage; each proof is recorded at the root.
TEST(ThreatSearchWins, ForcingLinesAreProvenAndStored) {
    struct Case {
        const char* name;
        const char* moves;
    };
    const Case cases[] = {
        {"five in one", FiveInOne},
        // (7,4) or (7,8) turns the three into an open four.
        {"open three to open four", OpenThreeToMove},
        {"double open three", DoubleOpenThree},
        // A closed three and a loose stone: won only after several forcing moves.
        {"deep sequence", "7,5 7,4 7,6 0,14 7,7 14,0 9,8 14,14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        EXPECT_TRUE(search_and_check(pos, true));
        expect_proven(pos.hash, WinScore);
    }
}

// Nothing to prove: false, and no entry is left behind for an unproven node.
TEST(ThreatSearchFailures, UnprovenPositionsStoreNothing) {
    struct Case {
        const char* name;
        const char* moves;
    };
    const Case cases[] = {
        {"empty board", ""},
        {"quiet position", QuietPosition},
        // +1 already has an open four and -1 is to move: decided before the attacker starts.
        {"already decided", "7,4 0,0 7,5 0,14 7,6 14,0 7,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        EXPECT_FALSE(search_and_check(pos, true));
        EXPECT_EQ(tt_size(), 0u);
    }
}

// The attacker (+1) has just made an open four. If the defender owns a four it can make
// five first, so the defender node is not lost, even when the attacker also has an open
// three to block; without that four it is.
TEST(ThreatSearchFailures, DefenderWithAFourOfItsOwnHolds) {
    struct Case {
        const char* name;
        const char* moves;
        bool lost_for_defender;
    };
    const Case cases[] = {
        // -1 holds (0,1)-(0,4), closed by +1 at (0,5), (0,0) still open.
        {"defender has a four", "7,4 0,1 7,5 0,2 0,5 0,3 7,6 0,4 7,7", false},
        {"defender has a four, attacker also an open three",
         "7,4 0,1 7,5 0,2 0,5 0,3 7,6 0,4 10,4 14,14 10,5 14,0 10,6 0,14 7,7", false},
        {"defender has a three only", "7,4 0,1 7,5 0,2 0,5 0,3 7,6 14,14 7,7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        Position pos;
        test::play(pos, c.moves);
        EXPECT_EQ(search_and_check(pos, false), c.lost_for_defender);
        // A decided node answers without storing, and an unproven one stores nothing either.
        EXPECT_EQ(tt_size(), 0u);
    }
}

// The ply limits decide what is found: the deep sequence needs more plies than a lowered
// limit allows, and without a threes stage an attack built on open threes is never tried.
TEST(ThreatSearchLimits, LoweredLimitsLoseWins) {
    struct Case {
        const char* name;
        const char* moves;
        int32_t limit;
        int32_t threes_stage;
        bool expected;
    };
    const char* const Deep = "7,5 7,4 7,6 0,14 7,7 14,0 9,8 14,14";
    const Case cases[] = {
        {"deep sequence at the default limit", Deep, 12, 10, true},
        {"deep sequence at limit 6", Deep, 6, 10, false},
        {"open three at limit 2", OpenThreeToMove, 2, 10, true},
        {"open three at limit 1", OpenThreeToMove, 1, 10, false},
        {"double open three in the fours stage", DoubleOpenThree, 12, 0, false},
        {"open three in the fours stage", OpenThreeToMove, 12, 0, true},
        {"five in one in the fours stage", FiveInOne, 12, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::fresh_engine_state();
        settings.threat_depth_limit = c.limit;
        settings.live.threes_stage_plies = c.threes_stage;
        Position pos;
        test::play(pos, c.moves);
        EXPECT_EQ(search_and_check(pos, true), c.expected);
        if (!c.expected) {
            EXPECT_EQ(tt_find(pos.hash), nullptr);
        }
    }
}
