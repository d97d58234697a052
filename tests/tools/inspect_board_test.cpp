// inspect's board verb, run as a program: the picture of a small position exactly, and a
// 30 x 30 board with stones in its corners within a 132-column terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace quintet {
namespace {

// inspect's output for `input`, split into lines.
std::vector<std::string> inspect_lines(const std::string& input) {
    ChildProcess child;
    std::string error;
    EXPECT_TRUE(start_child(child, {QUINTET_INSPECT_PATH}, {}, error)) << error;
    const auto deadline = ChildClock::now() + std::chrono::seconds(20);
    EXPECT_TRUE(write_to_child(child, input, deadline));
    close_child_input(child);
    EXPECT_TRUE(read_child_to_end(child, deadline));
    EXPECT_TRUE(wait_for_child(child, deadline));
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

}  // namespace
}  // namespace quintet
