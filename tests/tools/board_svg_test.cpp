// The SVG picture of a game, read back by a strict XML parser (Python's ElementTree): one
// stone per move, each on its intersection of the drawn grid, in the right colour, inside the
// picture, numbered in played order; the winning five's line only when the last move made it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_svg.h"
#include "child_process.h"

namespace quintet {
namespace {

using match::Point;

// Prints "grid <columns> <rows> stones <n> numbers <n> fives <n>" when every stone sits where
// the moves (argv[2], "x,y x,y ...") say; otherwise the first fault, and status 1.
const char* const CheckSvg = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
moves = [tuple(map(int, p.split(','))) for p in sys.argv[2].split()]
width, height = float(root.get('width')), float(root.get('height'))
def cls(e): return (e.get('class') or '').split()
grid = [g for g in root.iter() if 'grid' in cls(g)][0]
xs = sorted({float(l.get('x1')) for l in grid if l.get('x1') == l.get('x2')})
ys = sorted({float(l.get('y1')) for l in grid if l.get('y1') == l.get('y2')})
stones = [e for e in root.iter() if 'stone' in cls(e)]
numbers = [e for e in root.iter() if 'number' in cls(e)]
fives = [e for e in root.iter() if 'five' in cls(e)]
def fail(why): print(why); sys.exit(1)
for i, (s, (x, y)) in enumerate(zip(stones, moves)):
    cx, cy, r = float(s.get('cx')), float(s.get('cy')), float(s.get('r'))
    if (cx, cy) != (xs[x], ys[y]): fail('stone %d at %g,%g, not on %d,%d' % (i + 1, cx, cy, x, y))
    if ('black' if i % 2 == 0 else 'white') not in cls(s): fail('stone %d in the wrong colour' % (i + 1))
    if not (0 <= cx - r and cx + r <= width and 0 <= cy - r and cy + r <= height): fail('stone %d clipped' % (i + 1))
    if 2 * r >= xs[1] - xs[0]: fail('stones touch')
for i, (n, s) in enumerate(zip(numbers, stones)):
    if n.text != str(i + 1) or float(n.get('x')) != float(s.get('cx')): fail('number %d misplaced' % (i + 1))
for t in root.iter('{http://www.w3.org/2000/svg}text'):
    if not 0 <= float(t.get('x', 0)) <= width or not 0 <= float(t.get('y', 0)) <= height: fail('text outside')
print('grid %d %d stones %d numbers %d fives %d' % (len(xs), len(ys), len(stones), len(numbers), len(fives)))
)";

struct PictureCase {
    const char* name;
    sgf::GameRecord game;
    const char* expected;  // the checker's line
};

sgf::GameRecord record(int size, std::vector<Point> points, int opening, std::string black = "engine1 (a)") {
    sgf::GameRecord g;
    g.size = size;
    g.black = std::move(black);
    g.white = "engine2 (b)";
    for (size_t i = 0; i < points.size(); ++i)
        g.moves.push_back({points[i], static_cast<int>(i) < opening, i < 2 ? "opening" : "5 ms"});
    return g;
}

std::string joined(const sgf::GameRecord& game) {
    std::string text;
    for (const sgf::RecordMove& m : game.moves) text += match::point_text(m.point) + " ";
    return text;
}

TEST(BoardSvg, OneStonePerMoveOnItsIntersection) {
#ifndef QUINTET_PYTHON3_PATH
    GTEST_SKIP() << "python3 was not found at configure time";
#else
    // Black's row of five at y = 7 from x = 5 to 9, White under it.
    sgf::GameRecord five = record(15, {{5, 7}, {5, 8}, {6, 7}, {6, 8}, {7, 7}, {7, 8}, {8, 7}, {8, 8}, {9, 7}}, 2);
    five.result = "B+";
    five.result_text = "engine1 won: five in a row";
    // Four in a row only: no line drawn.
    const sgf::GameRecord four = record(15, {{5, 7}, {5, 8}, {6, 7}, {6, 8}, {7, 7}, {7, 8}, {8, 7}}, 0);
    const PictureCase cases[] = {
        {"five in a row", five, "grid 15 15 stones 9 numbers 9 fives 1"},
        {"four in a row", four, "grid 15 15 stones 7 numbers 7 fives 0"},
        {"the corners of 30x30", record(30, {{0, 0}, {29, 29}, {29, 0}, {0, 29}}, 0),
         "grid 30 30 stones 4 numbers 4 fives 0"},
        {"an empty small board with markup in a name", record(6, {}, 0, "<b>&\"x\"</b>"),
         "grid 6 6 stones 0 numbers 0 fives 0"},
    };
    const std::string path =
        (std::filesystem::temp_directory_path() / ("board_svg_test_" + std::to_string(getpid()) + ".svg")).string();
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << pictures::board_svg(c.game);
        ChildProcess child;
        std::string error;
        ASSERT_TRUE(start_child(child, {QUINTET_PYTHON3_PATH, "-c", CheckSvg, path, joined(c.game)},
                                {.stderr_to = ChildStderr::ToStdout}, error))
            << error;
        close_child_input(child);
        const auto deadline = ChildClock::now() + std::chrono::seconds(30);
        ASSERT_TRUE(read_child_to_end(child, deadline));
        ASSERT_TRUE(wait_for_child(child, deadline));
        EXPECT_EQ(child.exit_status.code, 0) << child.out_buffer;
        EXPECT_EQ(child.out_buffer, std::string(c.expected) + "\n");
    }
    std::filesystem::remove(path);
#endif
}

}  // namespace
}  // namespace quintet
