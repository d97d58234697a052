// The command loop run in-process on string streams, where the settings and the
// whole position can be inspected after the input ends.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "protocol/brain_loop.h"
#include "protocol/settings.h"
#include "test_support.h"

namespace quintet {
namespace {

std::string run(BrainLoop& loop, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    run_brain_loop(loop, in, out);
    return out.str();
}

struct InfoCase {
    const char* input;
    const char* output;
    int32_t budget_ms;  // live and baseline alike
    int64_t time_left_ms;
    int64_t match_time_ms;
};

TEST(BrainLoopInfo, SetsTheClockValues) {
    const InfoCase cases[] = {
        {"INFO timeout_turn 50\n", "", 100, 180000, 180000},
        {"INFO timeout_turn 99\n", "", 100, 180000, 180000},
        {"INFO timeout_turn -5\n", "", 100, 180000, 180000},
        // The 170 ms margin applies only from 100 up, so budgets can go negative.
        {"INFO timeout_turn 100\n", "", -70, 180000, 180000},
        {"INFO timeout_turn 150\n", "", -20, 180000, 180000},
        {"INFO timeout_turn 270\n", "", 100, 180000, 180000},
        {"INFO timeout_turn 5000\n", "", 4830, 180000, 180000},
        // Resets copy the baseline back, and INFO wrote the baseline too.
        {"INFO timeout_turn 5000\nRESTART\n", "OK\n", 4830, 180000, 180000},
        {"INFO timeout_turn 5000\nSTART 20\n", "OK\n", 4830, 180000, 180000},
        // A bad value changes nothing and takes the rest of its line with it.
        {"INFO timeout_turn 5000\nINFO timeout_turn abc BEGIN\n", "", 4830, 180000, 180000},
        {"INFO timeout_turn 5000\nINFO timeout_turn 99999999999 BEGIN\n", "", 4830, 180000, 180000},
        {"INFO timeout_turn 5000\nINFO timeout_turn 4294967396\n", "", 4830, 180000, 180000},
        {"INFO time_left abc BEGIN\nBEGIN\n", "7,7\n", 29990, 180000, 180000},
        // Keys are case-sensitive: an unknown key leaves its value to be read as a command.
        {"INFO Timeout_turn 5000\n", "", 29990, 180000, 180000},
        {"INFO TIMEOUT_TURN 5000\n", "", 29990, 180000, 180000},
        {"INFO bogus RESTART\n", "OK\n", 29990, 180000, 180000},
        // The match clock values are 64-bit and stored as sent.
        {"INFO time_left 99999999999\n", "", 29990, 99999999999, 180000},
        {"INFO time_left -5\n", "", 29990, -5, 180000},
        {"INFO timeout_match 600000\n", "", 29990, 180000, 600000},
        {"INFO max_memory 83886080\nINFO game_type 1\nINFO rule 4\nINFO folder RESTART\n", "", 29990, 180000, 180000},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.input);
        test::fresh_engine_state();
        auto loop = std::make_unique<BrainLoop>();
        EXPECT_EQ(run(*loop, c.input), c.output);
        EXPECT_EQ(settings.live.turn_budget_ms, c.budget_ms);
        EXPECT_EQ(settings.baseline.turn_budget_ms, c.budget_ms);
        EXPECT_EQ(settings.time_left_ms, c.time_left_ms);
        EXPECT_EQ(settings.match_time_ms, c.match_time_ms);
        EXPECT_EQ(settings.board_size, std::string(c.input).find("START 20") != std::string::npos ? 20 : 15);
    }
}

// INFO max_memory sets the working-set limit until it is changed again: game
// resets keep it, 0 restores the default, and a bad value changes nothing.
TEST(BrainLoopInfo, MaxMemorySetsTheWorkingSetLimit) {
    constexpr uint64_t Lowered = 100000000 - 16 * MiB;
    const struct {
        const char* input;
        const char* output;
        uint64_t limit;
    } cases[] = {
        {"INFO max_memory 100000000\n", "", Lowered},
        {"INFO max_memory 100000000\nSTART 20\nRESTART\nBOARD\n1,1,1\nDONE\nEND\n", "OK\nOK\n", Lowered},
        {"INFO max_memory 100000000\nINFO max_memory 0\n", "", 300 * MiB},
        {"INFO max_memory 100000000\nINFO max_memory abc RESTART\n", "", Lowered},
        {"INFO max_memory 100000000\nINFO max_memory 99999999999 RESTART\n", "", Lowered},
        {"INFO MAX_MEMORY 100000000\n", "", 300 * MiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        test::fresh_engine_state();
        auto loop = std::make_unique<BrainLoop>();
        EXPECT_EQ(run(*loop, c.input), c.output);
        EXPECT_EQ(settings.working_set_limit, c.limit);
    }
}

// INFO show_detail turns the search's MESSAGE lines on and off, under either
// spelling of the key; a bad value changes nothing.
TEST(BrainLoopInfo, ShowDetailTurnsTheMessagesOnAndOff) {
    const struct {
        const char* input;
        bool on;
    } cases[] = {
        {"INFO show_detail 1\n", true},
        {"INFO SHOW_DETAIL 1\n", true},
        {"INFO show_detail 2\n", true},
        {"INFO show_detail 1\nINFO show_detail 0\n", false},
        {"INFO show_detail 1\nRESTART\nSTART 20\n", true},
        {"INFO show_detail 1\nINFO show_detail x RESTART\n", true},
        {"INFO Show_detail 1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        test::fresh_engine_state();
        auto loop = std::make_unique<BrainLoop>();
        run(*loop, c.input);
        EXPECT_EQ(settings.show_detail, c.on);
    }
}

// INFO rule names the rule by its bits; it holds through every reset, END too, until changed;
// a bad value changes nothing.
TEST(BrainLoopInfo, RuleHoldsUntilChanged) {
    const struct {
        const char* input;
        Rule rule;
    } cases[] = {
        {"INFO rule 4\n", Rule::Renju},
        {"INFO rule 1\n", Rule::Standard},
        {"INFO rule 9\n", Rule::Standard},  // caro's bit is not played
        {"INFO rule 8\n", Rule::Freestyle},
        {"INFO rule 4\nINFO rule 0\n", Rule::Freestyle},
        {"INFO rule 4\nINFO rule x RESTART\n", Rule::Renju},
        {"INFO rule 1\nSTART 20\nRESTART\nBOARD\n7,7,1\nDONE\nBEGIN\nEND\n", Rule::Standard},
        {"START 15\nINFO rule 4\nRESTART\n", Rule::Renju},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        test::fresh_engine_state();
        auto loop = std::make_unique<BrainLoop>();
        run(*loop, c.input);
        EXPECT_EQ(settings.rule, c.rule);
    }
    // After END the loop can be run again, and the rule still counts: 7,6 would make the
    // engine's six, which is no win under standard, so it blocks the four at 6,2.
    test::fresh_engine_state();
    auto loop = std::make_unique<BrainLoop>();
    run(*loop, "INFO rule 1\nEND\n");
    EXPECT_EQ(run(*loop,
                  "START 15\nBOARD\n7,3,1\n2,2,2\n7,4,1\n3,2,2\n7,5,1\n4,2,2\n7,7,1\n5,2,2\n7,8,1\n12,12,2\n"
                  "1,2,1\n12,14,2\nDONE\n"),
              "OK\n6,2\n");
}

// With show_detail on, a searched move is preceded by one MESSAGE line per
// iteration; an unsearched one (the empty board) by none. No search reaches the
// clock, so the last iteration is a whole one, also on a loaded machine.
TEST(BrainLoopInfo, ShowDetailWritesMessagesBeforeSearchedMovesOnly) {
    test::fresh_engine_state();
    auto loop = std::make_unique<BrainLoop>();
    const std::string out =
        run(*loop, "INFO show_detail 1\nINFO timeout_turn 600170\nINFO time_left 1000000000\nBEGIN\nTURN 7,9\n");
    ASSERT_EQ(out.rfind("7,7\nMESSAGE depth 2 score ", 0), 0u) << out;
    const size_t last = out.rfind("MESSAGE depth ");
    const size_t move = out.find('\n', last) + 1;
    EXPECT_EQ(out.find("MESSAGE", move), std::string::npos) << out;
    const std::string best =
        out.substr(out.find(" best ", last) + 6, out.find(" nodes", last) - out.find(" best ", last) - 6);
    EXPECT_EQ(out.substr(move), best + "\n") << "the move is the last iteration's best";
}

struct RefusalCase {
    const char* command;
    const char* output;
};

// Every refused command leaves the position exactly as the block built it:
// stones, hash, summaries, proximity and both stacks.
TEST(BrainLoopRefusals, LeaveThePositionUntouched) {
    const char* block = "BOARD\n7,7,1\n8,8,2\n9,9,1\nDONE\n";
    const RefusalCase cases[] = {
        {"TURN 8,8\n", "ERROR\n"},
        {"TURN 15,3\n", "ERROR\n"},
        {"TURN 3,-1\n", "ERROR\n"},
        {"TURN a,b BEGIN\n", "ERROR\n"},
        {"TURN 7,99999999999 BEGIN\n", "ERROR\n"},
        {"TAKEBACK 15,0\n", "ERROR\n"},
        {"TAKEBACK x,1 BEGIN\n", "ERROR\n"},
        {"START abc\n", "ERROR\n"},
        {"START 4294967311\n", "ERROR\n"},
        {"INFO timeout_turn abc BEGIN\nABOUT\n",
         "name=\"quintet\", version=\"" QUINTET_VERSION "\", author=\"quintet authors\", country=\"-\"\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.command);
        test::fresh_engine_state();
        auto loop = std::make_unique<BrainLoop>();
        EXPECT_EQ(run(*loop, std::string(block) + c.command), c.output);
        EXPECT_FALSE(loop->board.pending);
        auto expected = std::make_unique<Position>();
        test::play(*expected, "7,7 8,8 9,9");
        EXPECT_TRUE(test::same_position(loop->position, *expected));
        EXPECT_EQ(settings.board_size, 15);
    }
}

struct BlockCase {
    const char* block;
    const char* output;
    const char* stones;  // the position after the replay, in the order placed
};

TEST(BrainLoopBoard, PlacesOnlyWellFormedNewStonesInOrder) {
    const BlockCase cases[] = {
        {"BOARD\n7,7,1\n15,0,2\n8,8,1\nDONE\n", "ERROR\n", "7,7 8,8"},
        {"BOARD\n7,7,1\n8,8,1\n7,7,1\n9,9,1\nDONE\n", "ERROR\n", "7,7 8,8 9,9"},
        {"BOARD\n7,7\n7,7,1,2\na,b,1\n7,7,3\n7,7,1x\n6,6,1\nDONE\n", "ERROR\nERROR\nERROR\nERROR\nERROR\n", "6,6"},
        // Colours alternate from the first player whatever the codes say.
        {"BOARD\n3,3,2\n4,4,2\n5,5,1\nDONE\n", "", "3,3 4,4 5,5"},
        {"BOARD\nDONE\n", "", ""},
        {"BOARD\r\n3,3,1\r\n4,4,1\r\nDONE\r\n", "", "3,3 4,4"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.block);
        test::fresh_engine_state();
        auto loop = std::make_unique<BrainLoop>();
        // RESTART would clear the stones, so an unknown word triggers the replay.
        EXPECT_EQ(run(*loop, std::string(c.block) + "NOTHING\n"), c.output);
        auto expected = std::make_unique<Position>();
        test::play(*expected, c.stones);
        EXPECT_TRUE(test::same_position(loop->position, *expected));
    }
}

TEST(BrainLoopEnd, StopsReadingAndClearsTheGame) {
    test::fresh_engine_state();
    auto loop = std::make_unique<BrainLoop>();
    EXPECT_EQ(run(*loop, "BOARD\n7,7,1\nDONE\nEND\nRESTART\nBEGIN\n"), "");
    EXPECT_EQ(loop->position.move_count, 0);
}

}  // namespace
}  // namespace quintet
