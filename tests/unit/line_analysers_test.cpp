#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "position/line_analysers.h"
#include "position/move_text.h"
#include "position/position.h"
#include "protocol/settings.h"
#include "test_support.h"

using namespace quintet;

namespace {

using Counts = std::array<int, ThreatKindCount>;

// Readable in failure messages, unlike nine int8_t.
Counts counts(const ThreatSummary& s) {
    Counts out{};
    for (int k = 0; k < ThreatKindCount; ++k) out[k] = s[k];
    return out;
}

Counts only(int kind, int n = 1) {
    Counts out{};
    out[kind] = n;
    return out;
}

const char* name_of(Direction d) {
    switch (d) {
        case Direction::AlongY: return "AlongY";
        case Direction::AlongX: return "AlongX";
        case Direction::Diagonal: return "Diagonal";
        case Direction::AntiDiagonal: return "AntiDiagonal";
    }
    return "?";
}

void step_of(Direction d, int& dx, int& dy) {
    switch (d) {
        case Direction::AlongY: dx = 0, dy = 1; return;
        case Direction::AlongX: dx = 1, dy = 0; return;
        case Direction::Diagonal: dx = 1, dy = 1; return;
        case Direction::AntiDiagonal: dx = 1, dy = -1; return;
    }
}

// One window read through (x, y) for `side`, added to (sign +1) or taken from a zero summary.
Counts read_window(const Position& pos, int x, int y, int side, Direction d, int sign) {
    using Analyser = void (*)(ThreatSummary&, const Position&, int, int, int);
    static constexpr Analyser Add[] = {add_line_threats<Direction::AlongY>, add_line_threats<Direction::AlongX>,
                                       add_line_threats<Direction::Diagonal>,
                                       add_line_threats<Direction::AntiDiagonal>};
    static constexpr Analyser Remove[] = {
        remove_line_threats<Direction::AlongY>, remove_line_threats<Direction::AlongX>,
        remove_line_threats<Direction::Diagonal>, remove_line_threats<Direction::AntiDiagonal>};
    ThreatSummary s{};
    (sign > 0 ? Add : Remove)[static_cast<int>(d)](s, pos, x, y, side);
    return counts(s);
}

Counts negated(Counts c) {
    for (int& v : c) v = -v;
    return c;
}

TEST(ThreatSummaries, FirstStoneInTheCentreIsFourOpenOnes) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "7,7");
    EXPECT_EQ(counts(pos.threats[0]), only(OpenOne, 4));
    EXPECT_EQ(counts(pos.threats[1]), Counts{});
}

TEST(ThreatSummaries, FollowTheMovesStepByStep) {
    test::fresh_engine_state();
    struct Step {
        int x, y;
        Counts plus, minus;
    };
    const Step steps[] = {
        {7, 7, {0, 4, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {7, 8, {1, 3, 0, 0, 0, 0, 0, 0, 0}, {1, 3, 0, 0, 0, 0, 0, 0, 0}},
        {8, 8, {2, 4, 0, 1, 0, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 0, 0, 0, 0}},
        {6, 6, {2, 4, 1, 0, 0, 0, 0, 0, 0}, {3, 5, 0, 0, 0, 0, 0, 0, 0}},
        {9, 9, {2, 7, 0, 0, 1, 0, 0, 0, 0}, {3, 5, 0, 0, 0, 0, 0, 0, 0}},
    };
    Position pos;
    clear(pos);
    for (const Step& s : steps) {
        SCOPED_TRACE("after " + std::to_string(s.x) + "," + std::to_string(s.y));
        make_move(pos, static_cast<int8_t>(s.x), static_cast<int8_t>(s.y));
        EXPECT_EQ(counts(pos.threats[0]), s.plus);
        EXPECT_EQ(counts(pos.threats[1]), s.minus);
    }
}

// The window taken out for a point is not always the one counted earlier, so
// the same stones in another order leave other counts.
TEST(ThreatSummaries, DependOnTheOrderOfTheMoves) {
    test::fresh_engine_state();
    Position first, second;
    test::play(first, "0,7 6,7 2,7 7,13");
    test::play(second, "2,7 6,7 0,7 7,13");
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(counts(first.threats[0]), (Counts{3, 4, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(counts(second.threats[0]), (Counts{2, 4, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(counts(first.threats[1]), only(OpenOne, 8));
    EXPECT_EQ(counts(second.threats[1]), only(OpenOne, 8));
}

TEST(ThreatSummaries, StoneMakingSixInARowAddsOneFive) {
    test::fresh_engine_state();
    Position pos;
    // +1 holds (7,2) (7,3) (7,4) (7,6) (7,7); -1 plays far away.
    test::play(pos, "7,2 0,0 7,3 0,2 7,4 0,4 7,6 0,6 7,7 0,8");
    const int fives_before = pos.threats[0][Five];
    make_move(pos, 7, 5);
    EXPECT_EQ(pos.threats[0][Five] - fives_before, 1);
}

struct WindowCase {
    const char* what;
    const char* plus;
    const char* minus;
    int x, y;
    Direction direction;
    Counts expected;
};

TEST(LineAnalysers, SingleWindows) {
    test::fresh_engine_state();
    Counts open_three_and_two{};
    open_three_and_two[OpenThree] = 1;
    open_three_and_two[OpenTwo] = 1;
    const WindowCase cases[] = {
        {"[...xxxx....] through (7,7)", "7,5 7,6 7,7 7,8", "", 7, 7, Direction::AlongY, only(OpenFour)},
        {"blocking stone: halves [..xxx.] behind, [..xx..] ahead", "7,1 7,2 7,3 7,9 7,10", "7,6", 7, 6,
         Direction::AlongY, open_three_and_two},
        {"[x.....x..] counts nothing", "7,0 7,6", "", 7, 3, Direction::AlongY, Counts{}},
        {"[.x....x..] counts an open one", "7,1 7,6", "", 7, 3, Direction::AlongY, only(OpenOne)},
        {"edge: [x.....] from (7,0)", "7,0", "", 7, 0, Direction::AlongY, only(One)},
        {"six in a row", "7,2 7,3 7,4 7,5 7,6 7,7", "", 7, 4, Direction::AlongY, only(Five)},
        {"four cells between opponent stones", "7,5 7,6 7,7 7,8", "7,4 7,9", 7, 7, Direction::AlongY, Counts{}},
        {"four cells cut by the corner", "0,3 1,2 2,1 3,0", "", 1, 2, Direction::AntiDiagonal, Counts{}},
        {"blocking stone with halves of 3 cells and 4 cells", "7,0 7,1 7,2 7,4 7,5 7,6 7,7", "7,3 7,8", 7, 3,
         Direction::AlongY, Counts{}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Position pos;
        test::put_stones(pos, c.plus, c.minus);
        EXPECT_EQ(read_window(pos, c.x, c.y, 1, c.direction, +1), c.expected);
        EXPECT_EQ(read_window(pos, c.x, c.y, 1, c.direction, -1), negated(c.expected));
    }
}

// Asymmetric windows tell whether each direction walks its own line and
// reads it in line order (the backward half reversed, the point in place).
TEST(LineAnalysers, EveryDirectionReadsItsLineInOrder) {
    test::fresh_engine_state();
    struct Pattern {
        const char* cells;
        int point;  // index of the analysed point in the window
        int kind;
    };
    const Pattern patterns[] = {
        {"..xxx..x.x.", 5, Three},    {".x.x..xxx..", 5, OpenThree}, {".xxxx.x..x.", 5, Four},
        {".x..x.xxxx.", 5, OpenFour}, {"x.xxx.", 3, Four},           {".xxx.x.", 3, Four},
        {".x....x..", 3, OpenOne},
    };
    const Direction directions[] = {Direction::AlongY, Direction::AlongX, Direction::Diagonal, Direction::AntiDiagonal};
    for (Direction d : directions) {
        int dx = 0, dy = 0;
        step_of(d, dx, dy);
        for (const Pattern& p : patterns) {
            SCOPED_TRACE(std::string(name_of(d)) + " [" + p.cells + "]");
            Position pos;
            test::put_stones(pos, "", "");
            const int len = static_cast<int>(std::strlen(p.cells));
            // Opponent stones just outside the pattern make it the whole window.
            for (int i = -1; i <= len; ++i) {
                const int x = 7 + (i - p.point) * dx;
                const int y = 7 + (i - p.point) * dy;
                test::put_cell(pos, x, y, (i < 0 || i == len) ? -1 : (p.cells[i] == 'x' ? 1 : 0));
            }
            EXPECT_EQ(read_window(pos, 7, 7, 1, d, +1), only(p.kind));
            // For the other side the +1 stones cut the line into windows too short to count.
            EXPECT_EQ(read_window(pos, 7, 7, -1, d, +1), Counts{});
        }
    }
}

// A mid-game position with stones near an edge and a corner.
const char* MidGame = "7,7 7,8 8,8 6,6 9,9 8,7 6,8 10,10 5,9 9,7 6,7 0,1 13,14 1,1";

TEST(ThreatsAfter, LeavesThePositionUntouched) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, MidGame);
    const Position before = pos;
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] != 0) continue;
            for (int colour : {1, -1}) {
                for (int side : {1, -1}) threats_after(pos, x, y, colour, side);
            }
        }
    }
    EXPECT_TRUE(test::same_position(pos, before));
    EXPECT_EQ(std::memcmp(pos.cells, before.cells, sizeof pos.cells), 0);
    EXPECT_EQ(std::memcmp(pos.proximity, before.proximity, sizeof pos.proximity), 0);
    EXPECT_TRUE(pos.last_move == before.last_move);
    EXPECT_EQ(pos.last_colour, before.last_colour);
}

// With v = s it is the mover's summary after the move; with v = -s the summary
// of the side that gets blocked.
TEST(ThreatsAfter, AgreesWithMakeMove) {
    test::fresh_engine_state();
    for (const char* moves : {"", "7,7", MidGame}) {
        SCOPED_TRACE(std::string("after \"") + moves + "\"");
        Position pos;
        test::play(pos, moves);
        const int n = settings.board_size;
        const int mover = pos.side_to_move;
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                if (pos.cells[x][y] != 0) continue;
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                const ThreatSummary own = threats_after(pos, x, y, mover, mover);
                const ThreatSummary blocked = threats_after(pos, x, y, mover, -mover);
                make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
                EXPECT_EQ(counts(own), counts(summary_of(pos, mover)));
                EXPECT_EQ(counts(blocked), counts(summary_of(pos, -mover)));
                undo_move(pos);
            }
        }
    }
}

}  // namespace

namespace {

constexpr Direction AllDirections[] = {Direction::AlongY, Direction::AlongX, Direction::Diagonal,
                                       Direction::AntiDiagonal};

// threats_after as the line analysers define it, read straight from the board: the
// windows of `side` through the empty point taken out, a stone of `colour` put there,
// the windows counted in again, the point emptied. No reading kept from earlier.
ThreatSummary threats_after_by_analysers(Position& pos, int x, int y, int colour, int side) {
    ThreatSummary s = summary_of(pos, side);
    Counts total = counts(s);
    for (Direction d : AllDirections) {
        const Counts c = read_window(pos, x, y, side, d, -1);
        for (int k = 0; k < ThreatKindCount; ++k) total[k] += c[k];
    }
    test::put_cell(pos, x, y, colour);
    for (Direction d : AllDirections) {
        const Counts c = read_window(pos, x, y, side, d, 1);
        for (int k = 0; k < ThreatKindCount; ++k) total[k] += c[k];
    }
    test::put_cell(pos, x, y, 0);
    for (int k = 0; k < ThreatKindCount; ++k) s[k] = static_cast<int8_t>(total[k]);
    return s;
}

void expect_threats_after_by_analysers(Position& pos) {
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] != 0) continue;
            for (int colour : {1, -1}) {
                for (int side : {1, -1}) {
                    const Counts kept = counts(threats_after(pos, x, y, colour, side));
                    ASSERT_EQ(kept, counts(threats_after_by_analysers(pos, x, y, colour, side)))
                        << x << "," << y << " colour " << colour << " side " << side;
                }
            }
        }
    }
}

}  // namespace

// What a stone on a point does is kept with the position between moves and reused
// where the lines near the point did not change. Through moves made and taken back,
// and across a change of board size, it must always be what the analysers read now.
TEST(ThreatsAfter, KeptReadingsAgreeWithTheAnalysersThroughAGame) {
    test::fresh_engine_state();
    Position pos;
    test::play(pos, "");
    const char* const game = "7,7 7,8 8,8 6,6 7,9 9,7 8,10 6,9 6,8 5,7 8,6 9,5 9,9 8,7 9,6 4,8 3,9 6,5";
    std::vector<Move> moves;
    std::string bad;
    ASSERT_TRUE(parse_point_list(game, moves, bad)) << bad;
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE("after move " + std::to_string(i + 1));
        make_move(pos, moves[i].x, moves[i].y);
        expect_threats_after_by_analysers(pos);
        if (i % 3 == 2) {  // back one and forward again: lines change and change back
            undo_move(pos);
            expect_threats_after_by_analysers(pos);
            make_move(pos, moves[i].x, moves[i].y);
        }
    }
    // Same stones on a bigger board, same position object: the walls have moved.
    settings.board_size = 20;
    clear(pos);
    for (const Move m : moves) make_move(pos, m.x, m.y);
    expect_threats_after_by_analysers(pos);
    // And along the edges of the bigger board.
    for (const char* edge : {"19,19", "19,18", "0,19", "18,19"}) {
        std::vector<Move> more;
        ASSERT_TRUE(parse_point_list(edge, more, bad));
        make_move(pos, more[0].x, more[0].y);
        expect_threats_after_by_analysers(pos);
    }
}
