// The SVG picture of a game, read back by a strict XML parser (Python's ElementTree): one
// stone per move, each on its intersection of the drawn grid, in the right colour, inside the
// picture, numbered in played order; the winning line only when the last move made it under
// the record's rule, and a cross on Black's last stone when renju forbids its point.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_svg.h"
#include "child_process.h"
#include "rule_games.h"

namespace quintet {
namespace {

using match::Point;

// Prints "grid <columns> <rows> stones <n> numbers <n> fives <n> crosses <n>" when every stone
// sits where the moves (argv[2], "x,y x,y ...") say and a cross sits on the last stone;
// otherwise the first fault, and status 1.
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
crosses = [e for e in root.iter() if 'forbidden' in cls(e)]
def fail(why): print(why); sys.exit(1)
for c in crosses:
    ends = [float(v) for v in c.get('d').replace('M', ' ').replace('L', ' ').split()]
    centre = (sum(ends[0::2]) / 4, sum(ends[1::2]) / 4)
    if centre != (float(stones[-1].get('cx')), float(stones[-1].get('cy'))): fail('a cross off the last stone')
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
print('grid %d %d stones %d numbers %d fives %d crosses %d' %
      (len(xs), len(ys), len(stones), len(numbers), len(fives), len(crosses)))
)";

struct PictureCase {
    const char* name;
    sgf::GameRecord game;
    const char* expected;  // the checker's line
};

sgf::GameRecord record(int size, std::vector<Point> points, int opening, std::string black = "engine1 (a)",
                       std::string rule = "") {
    sgf::GameRecord g;
    g.size = size;
    g.rule = std::move(rule);
    g.black = std::move(black);
    g.white = "engine2 (b)";
    for (size_t i = 0; i < points.size(); ++i)
        g.moves.push_back({points[i], static_cast<int>(i) < opening, i < 2 ? "opening" : "5 ms"});
    return g;
}

// A name of 120 characters (one of them two bytes long) and a result of four lines' worth.
sgf::GameRecord long_title() {
    sgf::GameRecord g =
        record(15, {{5, 7}, {5, 8}, {6, 7}, {6, 8}, {7, 7}, {7, 8}, {8, 7}, {8, 9}, {9, 9}}, 2,
               "engine1 (" + std::string(50, 'a') + "\u00e9" + std::string(50, 'z') + " version 2.5.1)");
    g.result = "W+F";
    g.result_text = "engine2 won: engine1 played an illegal move (replied \"" + std::string(100, '9') +
                    "\", which is not a move after 3 ms) and more words to wrap onto a further line";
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
    // Sixes and a double three, each decided by its last stone (rule_games.h).
    const std::vector<Point>& black_six = test::BlackSix;
    const std::vector<Point>& white_six = test::WhiteSix;
    const std::vector<Point>& double_three = test::BlackDoubleThree;
    const PictureCase cases[] = {
        {"five in a row", five, "grid 15 15 stones 9 numbers 9 fives 1 crosses 0"},
        {"four in a row", four, "grid 15 15 stones 7 numbers 7 fives 0 crosses 0"},
        {"the corners of 30x30", record(30, {{0, 0}, {29, 29}, {29, 0}, {0, 29}}, 0),
         "grid 30 30 stones 4 numbers 4 fives 0 crosses 0"},
        {"an empty small board with markup in a name", record(6, {}, 0, "<b>&\"x\"</b>"),
         "grid 6 6 stones 0 numbers 0 fives 0 crosses 0"},
        {"a name and a result too long for one line", long_title(), "grid 15 15 stones 9 numbers 9 fives 0 crosses 0"},
        // An overline under each rule, for each colour.
        {"Black's six, no rule named", record(15, black_six, 0), "grid 15 15 stones 11 numbers 11 fives 1 crosses 0"},
        {"Black's six, standard", record(15, black_six, 0, "b", "standard"),
         "grid 15 15 stones 11 numbers 11 fives 0 crosses 0"},
        {"Black's six, renju", record(15, black_six, 0, "b", "renju"),
         "grid 15 15 stones 11 numbers 11 fives 0 crosses 1"},
        {"White's six, standard", record(15, white_six, 0, "b", "standard"),
         "grid 15 15 stones 12 numbers 12 fives 0 crosses 0"},
        {"White's six, renju", record(15, white_six, 0, "b", "renju"),
         "grid 15 15 stones 12 numbers 12 fives 1 crosses 0"},
        {"a double three, freestyle", record(15, double_three, 0, "b", "freestyle"),
         "grid 15 15 stones 9 numbers 9 fives 0 crosses 0"},
        {"a double three, renju", record(15, double_three, 0, "b", "renju"),
         "grid 15 15 stones 9 numbers 9 fives 0 crosses 1"},
        // RU as other writers give it: the rule's name in capitals, or the protocol's number.
        {"a double three, RENJU", record(15, double_three, 0, "b", "RENJU"),
         "grid 15 15 stones 9 numbers 9 fives 0 crosses 1"},
        {"Black's six, rule 1", record(15, black_six, 0, "b", "1"),
         "grid 15 15 stones 11 numbers 11 fives 0 crosses 0"},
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

// The texts of the elements of `css_class`, in order, with the markup's escapes read back.
std::vector<std::string> texts_of(const std::string& svg, const std::string& css_class) {
    std::vector<std::string> texts;
    const std::string start = "class=\"" + css_class + "\"";
    for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const size_t open = svg.find('>', at) + 1;
        std::string text = svg.substr(open, svg.find("</text>", open) - open);
        for (const auto& [escape, c] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (size_t e = text.find(escape); e != std::string::npos; e = text.find(escape, e + 1))
                text.replace(e, std::string(escape).size(), c);
        texts.push_back(text);
    }
    return texts;
}

size_t characters(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// What a wide font's glyphs take, at most, on average: 0.62 of the font size a character.
TEST(BoardSvg, ALongNameIsShortenedAndALongResultWrapsAboveTheBoard) {
    const sgf::GameRecord game = long_title();
    const std::string svg = pictures::board_svg(game);
    const double width = std::stod(svg.substr(svg.find("width=\"") + 7));

    const std::vector<std::string> players = texts_of(svg, "player");
    ASSERT_EQ(players.size(), 2u);
    const std::string& black = players[0];
    EXPECT_LT(characters(black), characters(game.black));
    EXPECT_EQ(black.rfind("Black: engine1 (aaa", 0), 0u) << black;
    EXPECT_EQ(black.substr(black.size() - 18), "zzz version 2.5.1)") << black;
    EXPECT_NE(black.find("\u2026"), std::string::npos) << black;
    EXPECT_EQ(players[1], "White: engine2 (b)");
    EXPECT_LE(40 + 0.62 * 16 * static_cast<double>(characters(black)), width - 16) << black;

    // The result in several lines, none too wide, which read together as the whole text; the
    // board (its rim 0.62 cells above the first grid line) below the last of them.
    const std::vector<std::string> results = texts_of(svg, "result");
    ASSERT_GE(results.size(), 3u);
    std::string rejoined;
    for (const std::string& line : results) {
        EXPECT_LE(16 + 0.62 * 15 * static_cast<double>(characters(line)), width - 16) << line;
        rejoined += (rejoined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(rejoined.rfind("engine2 won: engine1 played an illegal move (replied \"999", 0), 0u) << rejoined;
    EXPECT_NE(rejoined.find("onto a further line, 9 stones (stones 1-2: opening)"), std::string::npos) << rejoined;
    const size_t last = svg.rfind("class=\"result\"");
    const double last_y = std::stod(svg.substr(svg.find("y=\"", last) + 3));
    const size_t grid = svg.find("<g class=\"grid\"");
    const double first_line = std::stod(svg.substr(svg.find("y1=\"", grid) + 4));
    EXPECT_LT(last_y + 4, first_line - 0.62 * 36);

    // The document's title keeps the name whole.
    EXPECT_NE(svg.find("<title>" + game.black + " (Black)"), std::string::npos);
}

}  // namespace
}  // namespace quintet
