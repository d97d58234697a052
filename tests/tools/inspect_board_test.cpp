// inspect run as a program: the board verb's picture of a small position exactly, a 30 x 30
// board with stones in its corners within a 132-column terminal, the rule and its forbidden
// points, and the input it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace quintet {
namespace {

// inspect run on `input`, to its end.
ChildProcess run_inspect(const std::string& input) {
    ChildProcess child;
    std::string error;
    EXPECT_TRUE(start_child(child, {QUINTET_INSPECT_PATH}, {}, error)) << error;
    const auto deadline = ChildClock::now() + std::chrono::seconds(20);
    EXPECT_TRUE(write_to_child(child, input, deadline));
    close_child_input(child);
    EXPECT_TRUE(read_child_to_end(child, deadline));
    EXPECT_TRUE(wait_for_child(child, deadline));
    return child;
}

// inspect's output for `input`, split into lines.
std::vector<std::string> inspect_lines(const std::string& input) {
    const ChildProcess child = run_inspect(input);
    EXPECT_EQ(child.err_text, "");
    std::vector<std::string> lines;
    std::istringstream text(child.out_buffer);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(InspectBoard, DrawsXAcrossAndYDownWithTheLastStoneInBrackets) {
    // X at 3,3 and 4,3 (the last), O at 4,4; then the board after a reset by an empty move list.
    const std::vector<std::string> lines = inspect_lines("7\nmoves 3,3 4,4 4,3\nboard\nmoves\nboard\n");
    const std::vector<std::string> expected = {
        "board 7x7, 3 stones, last 4,3 by X, O to move",
        "    0  1  2  3  4  5  6",
        " 0  .  .  .  .  .  .  .",
        " 1  .  .  .  .  .  .  .",
        " 2  .  .  .  .  .  .  .",
        " 3  .  .  .  X [X] .  .",
        " 4  .  .  .  .  O  .  .",
        " 5  .  .  .  .  .  .  .",
        " 6  .  .  .  .  .  .  .",
    };
    ASSERT_EQ(lines.size(), 2 + 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[1 + i], expected[i]);
    EXPECT_EQ(lines[expected.size() + 2], "board 7x7, no stones, X to move");
    EXPECT_EQ(lines.back(), " 6  .  .  .  .  .  .  .");
}

TEST(InspectBoard, ThirtyByThirtyFitsA132ColumnTerminal) {
    // The last stone in the far corner gives the widest row.
    const std::vector<std::string> lines = inspect_lines("30\nmoves 0,0 29,0 0,29 29,29\nboard\n");
    ASSERT_EQ(lines.size(), 1u + 1 + 1 + 30);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 132u) << line;
    EXPECT_EQ(lines[2].substr(lines[2].size() - 5), "28 29");
    EXPECT_EQ(lines[3].substr(0, 7), " 0  X  ");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 4), ".  O");
    EXPECT_EQ(lines.back().substr(0, 7), "29  X  ");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 5), ". [O]");
}

// X's threes along y (4,2 4,3) and along x (2,4 3,4) cross at 4,4: a double three.
const char* const CrossingThrees = "moves 4,2 8,8 4,3 8,0 2,4 0,8 3,4 0,0\n";

TEST(InspectRules, ForbiddenPointsListedAndDrawnWhileXIsToMove) {
    const std::vector<std::string> lines = inspect_lines(std::string("9\nrule 4\n") + CrossingThrees +
                                                         "forbidden\nforbidden kinds\nboard\n"
                                                         "moves 4,2 8,8 4,3 8,0 2,4 0,8 3,4 0,0 4,4\nboard\n");
    ASSERT_EQ(lines.size(), 1u + 1 + 2 + 11 + 1 + 11);
    EXPECT_EQ(lines[0], "rule renju");
    EXPECT_EQ(lines[2], "forbidden 4,4");
    EXPECT_EQ(lines[3], "forbidden 4,4 double three");
    EXPECT_EQ(lines[4], "board 9x9, 8 stones, last 0,0 by O, X to move, + forbidden to X");
    EXPECT_EQ(lines[10], " 4  .  .  X  X  +  .  .  .  .");
    // moves places X on the forbidden point as given; with O to move nothing is marked.
    EXPECT_EQ(lines[16], "board 9x9, 9 stones, last 4,4 by X, O to move");
    EXPECT_EQ(lines[22], " 4  .  .  X  X [X] .  .  .  .");
}

TEST(InspectRules, TheRuleHoldsForTheStonesOnTheBoard) {
    // Under freestyle nothing is forbidden; rule 4 (or its name) reads the same stones again.
    const std::vector<std::string> lines = inspect_lines(
        std::string("9\n") + CrossingThrees + "forbidden\nboard\nrule renju\nforbidden\nrule 9\nforbidden\n");
    ASSERT_EQ(lines.size(), 1u + 1 + 11 + 2 + 2);
    EXPECT_EQ(lines[1], "forbidden");
    EXPECT_EQ(lines[2], "board 9x9, 8 stones, last 0,0 by O, X to move");
    EXPECT_EQ(lines[13], "rule renju");
    EXPECT_EQ(lines[14], "forbidden 4,4");
    EXPECT_EQ(lines[15], "rule standard");  // 9 = caro and exact five: played as standard
    EXPECT_EQ(lines[16], "forbidden");
    // Six in a row ends nothing where exactly five wins, so a move may follow it there.
    const char* const six_then_more = "moves 0,0 8,8 0,1 8,7 0,2 8,6 0,4 8,4 0,5 8,2 0,3 6,6\n";
    EXPECT_EQ(run_inspect(std::string("9\nrule 1\n") + six_then_more).exit_status.code, 0);
    EXPECT_EQ(run_inspect(std::string("9\n") + six_then_more).err_text,
              "inspect: line 2: move 12 (6,6) comes after five in a row\n");
    // X to move has XXX.XX (7,6 makes six) and faces O's four, which only 6,2 blocks. A rule
    // given after the stones reads them again: the root list is the one of the rule given first.
    const std::string stones = "moves 7,3 2,2 7,4 3,2 7,5 4,2 7,7 5,2 7,8 12,12 1,2 12,14\n";
    const std::vector<std::string> after = inspect_lines("15\n" + stones + "rule 1\nroots\n");
    const std::vector<std::string> before = inspect_lines("15\nrule 1\n" + stones + "roots\n");
    const std::vector<std::string> freestyle = inspect_lines("15\n" + stones + "roots\n");
    ASSERT_EQ(after.size(), 3u);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(freestyle.size(), 2u);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(before[2].rfind("roots 6,2:", 0), 0u) << before[2];
    EXPECT_EQ(freestyle[1].rfind("roots 7,6:", 0), 0u) << freestyle[1];
}

// A line it cannot read stops it: the reason on stderr with the line's number, status 1,
// and what came before it answered as usual.
TEST(InspectInput, RefusesWhatItCannotReadAndSaysWhere) {
    struct Case {
        const char* input;
        const char* error;
        size_t lines_before;  // answered on stdout before the error
    };
    const Case cases[] = {
        {"15abc\nmoves 7,7\n", "inspect: line 1: the board size \"15abc\" is not a number from 6 to 30\n", 0},
        {"7x7\n", "inspect: line 1: the board size \"7x7\" is not a number from 6 to 30\n", 0},
        {"31\n", "inspect: line 1: the board size \"31\" is not a number from 6 to 30\n", 0},
        {"", "inspect: line 1: no board size: the first line holds the size, e.g. 15\n", 0},
        {"15\nmoves 7,7\nmoves 7,7junk\n", "inspect: line 3: move 1 (7,7junk) is not x,y\n", 1},
        {"15\nmoves 7x7\n", "inspect: line 2: move 1 (7x7) is not x,y\n", 0},
        {"15\nmoves 7,7 -1,3\n", "inspect: line 2: move 2 (-1,3) is not x,y\n", 0},
        {"15\nmoves 15,3\n", "inspect: line 2: move 1 (15,3) is off the 15x15 board\n", 0},
        {"15\nmoves 7,7 8,8 7,7\n", "inspect: line 2: move 3 (7,7) is on a stone\n", 0},
        // X makes five along y = 7 with its fifth stone, move 9; move 10 comes after it.
        {"15\nmoves 3,7 3,8 4,7 4,8 5,7 5,8 6,7 6,8 7,7 9,9\n",
         "inspect: line 2: move 10 (9,9) comes after five in a row\n", 0},
        {"15\nboard\nfoo\n", "inspect: line 3: unknown verb foo\n", 17},
        {"15\nrule 4\nrule\n",
         "inspect: line 3: rule takes one number (INFO rule bits) or freestyle, standard or renju\n", 1},
        {"15\nrule 4x\n", "inspect: line 2: rule takes one number (INFO rule bits) or freestyle, standard or renju\n",
         0},
        {"15\nrule 4 1\n", "inspect: line 2: rule takes one number (INFO rule bits) or freestyle, standard or renju\n",
         0},
        {"15\nforbidden all\n", "inspect: line 2: forbidden takes nothing or kinds\n", 0},
        {"15\nforbidden kinds 1\n", "inspect: line 2: forbidden takes nothing or kinds\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ChildProcess child = run_inspect(c.input);
        EXPECT_TRUE(child.exit_status.exited);
        EXPECT_EQ(child.exit_status.code, 1);
        EXPECT_EQ(child.err_text, c.error);
        size_t lines = 0;
        for (const char ch : child.out_buffer) lines += ch == '\n';
        EXPECT_EQ(lines, c.lines_before) << child.out_buffer;
    }
    // Five in a row as the last move is fine, and so are spaces around the size.
    const ChildProcess five = run_inspect(" 15 \nmoves 3,7 3,8 4,7 4,8 5,7 5,8 6,7 6,8 7,7\n");
    EXPECT_EQ(five.exit_status.code, 0) << five.err_text;
    EXPECT_NE(five.out_buffer.find(" 1 | P2: "), std::string::npos) << five.out_buffer;
}

}  // namespace
}  // namespace quintet
