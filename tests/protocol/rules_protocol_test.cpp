// The rule a manager gives with INFO rule, seen from outside: what the engine counts as a
// win, that Black never plays a forbidden point under renju, and that the rule holds
// across game resets, sent before or after START.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "position/rules.h"

namespace quintet::test {
namespace {

// How long the test waits for a reply or an exit: only a hung engine takes this long, also on a
// loaded machine, under the sanitizers or under wine.
constexpr int ReplyTimeoutMs = 120000;
constexpr int ExitTimeoutMs = 60000;

struct Stone {
    int x, y;
};

std::vector<Stone> stones_of(const std::string& text) {
    std::vector<Stone> stones;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t comma = word.find(',');
        stones.push_back(Stone{std::stoi(word.substr(0, comma)), std::stoi(word.substr(comma + 1))});
    }
    return stones;
}

// The stones (played order, colours alternating from Black) as a BOARD block for the side
// to move after them: its own stones code 1, the other side's 2. With `answer_now` the last
// stone is given code 2, so the engine moves at once; otherwise code 1, so it waits.
std::string board_block(const std::string& played, bool answer_now = true) {
    const std::vector<Stone> stones = stones_of(played);
    const size_t mover_parity = stones.size() % 2;  // the side to move placed the even or the odd stones
    std::string block = "BOARD\n";
    for (size_t i = 0; i < stones.size(); ++i) {
        int code = i % 2 == mover_parity ? 1 : 2;
        if (i + 1 == stones.size()) code = answer_now ? 2 : 1;
        block += std::to_string(stones[i].x) + "," + std::to_string(stones[i].y) + "," + std::to_string(code) + "\n";
    }
    return block + "DONE";
}

// A started engine that is closed, and must exit cleanly and quietly, when the test ends.
struct Engine {
    EngineProcess process;

    Engine() {
        std::string error;
        started = start_engine(process, engine_path(), error);
        EXPECT_TRUE(started) << error;
    }
    ~Engine() {
        if (!started) return;
        close_input(process);
        const ExitStatus status = wait_for_exit(process, ExitTimeoutMs);
        EXPECT_TRUE(status.exited) << "still running or killed by signal " << status.signal;
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(process.out_buffer, "") << "output nobody asked for";
        EXPECT_EQ(process.err_text, "") << "the engine wrote to stderr";
    }

    // Sends the lines; the next reply line, or "(no reply)".
    std::string ask(const std::string& lines) {
        if (!send_text(process, lines + "\n", ReplyTimeoutMs)) return "(the engine stopped reading)";
        return read_line(process, ReplyTimeoutMs).value_or("(no reply)");
    }
    void tell(const std::string& lines) { EXPECT_TRUE(send_text(process, lines + "\n", ReplyTimeoutMs)); }

    bool started = false;
};

// The side to move has XXX.XX on row 7 (7,6 makes six) and faces the other side's four on
// column 2 (2,2..5,2, closed at 1,2), which only 6,2 blocks.
const char* const BlackSixOrBlock = "7,3 2,2 7,4 3,2 7,5 4,2 7,7 5,2 7,8 12,12 1,2 12,14";
const char* const WhiteSixOrBlock = "2,2 7,3 3,2 7,4 4,2 7,5 12,12 7,7 12,14 7,8 14,13 1,2 5,2";

TEST(RuleProtocol, SixWinsOnlyWhereFiveOrMoreWins) {
    const struct {
        int rule;
        const char* position;
        const char* reply;
    } cases[] = {
        {0, BlackSixOrBlock, "7,6"}, {1, BlackSixOrBlock, "6,2"}, {4, BlackSixOrBlock, "6,2"},
        {0, WhiteSixOrBlock, "7,6"}, {1, WhiteSixOrBlock, "6,2"}, {4, WhiteSixOrBlock, "7,6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule) + (c.position == BlackSixOrBlock ? ", Black" : ", White"));
        Engine engine;
        EXPECT_EQ(engine.ask("INFO rule " + std::to_string(c.rule) + "\nSTART 15"), "OK");
        EXPECT_EQ(engine.ask(board_block(c.position)), c.reply);
    }
}

// INFO rule before START or after it, and every reset after it: START, RESTART, BOARD.
// A rule given in the middle of a game holds for the stones already on the board.
TEST(RuleProtocol, TheRuleHoldsAcrossResets) {
    Engine engine;
    EXPECT_EQ(engine.ask("INFO rule 1\nSTART 15"), "OK");
    EXPECT_EQ(engine.ask(board_block(BlackSixOrBlock)), "6,2");
    EXPECT_EQ(engine.ask("RESTART"), "OK");
    EXPECT_EQ(engine.ask(board_block(BlackSixOrBlock)), "6,2");
    EXPECT_EQ(engine.ask("START 15"), "OK");
    EXPECT_EQ(engine.ask(board_block(BlackSixOrBlock)), "6,2");
    EXPECT_EQ(engine.ask("START 15\nINFO rule 0"), "OK");
    EXPECT_EQ(engine.ask(board_block(BlackSixOrBlock)), "7,6");
    engine.tell(board_block(BlackSixOrBlock, false) + "\nINFO rule 4");
    EXPECT_EQ(engine.ask("BEGIN"), "6,2");
    engine.tell(board_block(WhiteSixOrBlock, false) + "\nINFO rule 1");
    EXPECT_EQ(engine.ask("BEGIN"), "6,2");
    engine.tell("INFO rule 0");
    EXPECT_EQ(engine.ask("TAKEBACK 6,2"), "7,6");
}

// Positions where the point that looks best to Black, or is its only block, is forbidden:
// under renju Black's reply is an empty point on the board that it may play, after a
// search and without one (a turn limit of 150 ms leaves no time to search).
TEST(RuleProtocol, BlackNeverRepliesOnAForbiddenPoint) {
    const struct {
        const char* name;
        const char* position;
        int forbidden_x, forbidden_y;
    } cases[] = {
        {"a double four that would win", "7,4 6,6 7,5 8,5 7,6 7,3 4,7 5,8 5,7 8,3 6,7 3,7", 7, 7},
        {"six in a row", "7,2 0,0 7,3 0,14 7,4 14,0 7,6 14,14 7,7 0,7", 7, 5},
        {"two open threes", "7,5 0,0 7,6 0,14 5,7 14,0 6,7 14,14", 7, 7},
        {"the only block of White's four", "3,3 4,6 3,4 5,6 3,5 6,6 3,7 12,0 3,8 12,14 8,6 14,7 2,6 7,6", 3, 6},
    };
    for (const auto& c : cases) {
        for (const char* turn_ms : {"1000", "150"}) {
            SCOPED_TRACE(std::string(c.name) + ", INFO timeout_turn " + turn_ms);
            std::vector<int8_t> cells(15 * 15, 0);
            const std::vector<Stone> stones = stones_of(c.position);
            for (size_t i = 0; i < stones.size(); ++i) cells[stones[i].x * 15 + stones[i].y] = i % 2 == 0 ? 1 : -1;
            const StoneGrid grid{cells.data(), 15, 15};
            ASSERT_NE(forbidden_kind(grid, Rule::Renju, c.forbidden_x, c.forbidden_y), Forbidden::None);

            Engine engine;
            EXPECT_EQ(engine.ask(std::string("INFO rule 4\nINFO timeout_turn ") + turn_ms + "\nSTART 15"), "OK");
            const std::string reply = engine.ask(board_block(c.position));
            int x = -1, y = -1;
            char comma = 0;
            std::istringstream read(reply);
            ASSERT_TRUE(read >> x >> comma >> y && comma == ',' && x >= 0 && x < 15 && y >= 0 && y < 15) << reply;
            EXPECT_EQ(cells[x * 15 + y], 0) << reply << " is taken";
            EXPECT_EQ(forbidden_kind(grid, Rule::Renju, x, y), Forbidden::None) << reply;
        }
    }
}

// A 6 x 6 board with two empty points, both making six for Black: under freestyle Black wins
// there, under renju it has no point it may play and says ERROR.
TEST(RuleProtocol, NoPointBlackMayPlayIsAnError) {
    const char* const position =
        "0,0 1,2 0,1 1,3 0,2 1,4 0,4 1,5 0,5 2,0 1,0 2,1 1,1 2,2 2,4 2,3 2,5 3,1 3,0 3,3 3,2 3,4 4,1 3,5 5,0 4,0 "
        "5,1 4,2 5,2 4,3 5,4 4,4 5,5 4,5";
    for (const int rule : {0, 4}) {
        SCOPED_TRACE("rule " + std::to_string(rule));
        Engine engine;
        EXPECT_EQ(engine.ask("INFO rule " + std::to_string(rule) + "\nSTART 6"), "OK");
        const std::string reply = engine.ask(board_block(position));
        if (rule == 0) {
            EXPECT_TRUE(reply == "0,3" || reply == "5,3") << reply;
        } else {
            EXPECT_EQ(reply, "ERROR");
        }
    }
}

// Two engines play a game under renju from an empty board: every move is on an empty point,
// none of Black's is forbidden, and the game goes on until a winning line or 40 moves.
TEST(RuleProtocol, AGameUnderRenjuHasNoForbiddenMove) {
    Engine engines[2];
    for (Engine& e : engines) EXPECT_EQ(e.ask("INFO rule 4\nINFO timeout_turn 300\nSTART 15"), "OK");
    std::vector<int8_t> cells(15 * 15, 0);
    const StoneGrid grid{cells.data(), 15, 15};
    std::string last;
    for (int ply = 0; ply < 40; ++ply) {
        const int side = ply % 2;  // 0 Black, 1 White
        const std::string reply = engines[side].ask(ply == 0 ? "BEGIN" : "TURN " + last);
        SCOPED_TRACE("move " + std::to_string(ply + 1) + ": " + reply);
        int x = -1, y = -1;
        char comma = 0;
        std::istringstream read(reply);
        ASSERT_TRUE(read >> x >> comma >> y && comma == ',' && x >= 0 && x < 15 && y >= 0 && y < 15);
        ASSERT_EQ(cells[x * 15 + y], 0) << "a taken point";
        if (side == 0) {
            ASSERT_EQ(forbidden_kind(grid, Rule::Renju, x, y), Forbidden::None);
        }
        cells[x * 15 + y] = side == 0 ? 1 : -1;
        if (!winning_line_through(grid, Rule::Renju, x, y).empty()) break;
        last = reply;
    }
}

}  // namespace
}  // namespace quintet::test
