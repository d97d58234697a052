#include "position/rules.h"

#include <array>

namespace quintet {
namespace {

// The four directions in the order the referees report lines: x, y, diagonal, anti-diagonal.
constexpr int StepX[4] = {1, 0, 1, 1};
constexpr int StepY[4] = {0, 1, 1, -1};

bool on_grid(const StoneGrid& grid, int x, int y) { return x >= 0 && y >= 0 && x < grid.size && y < grid.size; }
int8_t stone_at(const StoneGrid& grid, int x, int y) {
    const int at = x * grid.stride + y;
    return grid.wide_cells != nullptr ? static_cast<int8_t>(grid.wide_cells[at]) : grid.cells[at];
}

// Stones of `colour` next to (x, y) going one way along direction d.
int stones_beyond(const StoneGrid& grid, int x, int y, int d, int sign, int colour) {
    int count = 0;
    for (int cx = x + sign * StepX[d], cy = y + sign * StepY[d];
         on_grid(grid, cx, cy) && stone_at(grid, cx, cy) == colour; cx += sign * StepX[d], cy += sign * StepY[d]) {
        ++count;
    }
    return count;
}

bool winning_run(int length, bool exact) { return exact ? length == 5 : length >= 5; }

// ---- Black's shapes under renju ----
//
// A line through the point is read 5 cells either way: every five, four or three the
// point takes part in lies within that reach (a four's completion is at most 4 cells
// away, and the cell past it, 5 away, tells a five from an overline), so nothing further
// can change the verdict. Reading no further is the first place the test is cut short.
constexpr int Reach = 5;
constexpr int Span = 2 * Reach + 1;
constexpr int Mid = Reach;  // the point's place in a line

enum LineCell : int8_t { Open = 0, Own = 1, Stop = 2 };  // Stop: White or past the edge

struct LineCells {
    int8_t at[Span];
};

LineCells read_line(const StoneGrid& grid, int x, int y, int d) {
    LineCells line{};
    for (int k = -Reach; k <= Reach; ++k) {
        const int cx = x + k * StepX[d], cy = y + k * StepY[d];
        const int8_t stone = on_grid(grid, cx, cy) ? stone_at(grid, cx, cy) : -1;
        line.at[k + Reach] = stone == 1 ? Own : stone == 0 ? Open : Stop;
    }
    line.at[Mid] = Own;  // the point, as if Black played it
    return line;
}

struct Run {
    int lo, hi;
    int length() const { return hi - lo + 1; }
};

// Black's unbroken run through cell i of the line (cell i being Black's). A run that
// reaches the end of the read is already longer than five.
Run run_through(const LineCells& line, int i) {
    Run r{i, i};
    while (r.lo > 0 && line.at[r.lo - 1] == Own) --r.lo;
    while (r.hi < Span - 1 && line.at[r.hi + 1] == Own) ++r.hi;
    return r;
}

// What the point does on one line.
struct LineShape {
    int run = 0;    // Black's run through the point
    int fours = 0;  // fours through the point (a straight four is one four, two gaps are two)
    // The empty cells that would turn the line into a straight four through the point: the
    // three's four-points (none when the line holds a four).
    int four_points[Span] = {};
    int four_point_count = 0;
};

LineShape line_shape(LineCells line) {
    LineShape shape;
    shape.run = run_through(line, Mid).length();
    if (shape.run >= 5) return shape;

    // Fours: the empty cells that make exactly five through the point.
    int completions[Span];
    int completion_count = 0;
    for (int c = Mid - 4; c <= Mid + 4; ++c) {
        if (line.at[c] != Open) continue;
        line.at[c] = Own;
        if (run_through(line, Mid).length() == 5) completions[completion_count++] = c;
        line.at[c] = Open;
    }
    // Two completions five apart flank one unbroken four (.XXXX.): one four, not two.
    const bool straight = completion_count == 2 && completions[1] - completions[0] == 5;
    shape.fours = straight ? 1 : completion_count;
    if (shape.fours > 0) return shape;

    // Threes: a stone on e gives an unbroken four through the point with both ends empty
    // and each end making exactly five (the cell past it is not Black's).
    for (int e = Mid - 3; e <= Mid + 3; ++e) {
        if (line.at[e] != Open) continue;
        line.at[e] = Own;
        const Run r = run_through(line, Mid);
        const bool straight_four = r.length() == 4 && r.lo <= e && e <= r.hi && line.at[r.lo - 1] == Open &&
                                   line.at[r.hi + 1] == Open && line.at[r.lo - 2] != Own && line.at[r.hi + 2] != Own;
        if (straight_four) shape.four_points[shape.four_point_count++] = e;
        line.at[e] = Open;
    }
    return shape;
}

// What a Black stone on an empty point would be.
enum class Verdict : uint8_t { Allowed, Five, Overline, DoubleFour, DoubleThree };

// A board the recursion may put stones on: a copy of the grid, stride = size.
struct Scratch {
    int8_t* cells;
    int size;
    StoneGrid grid() const { return StoneGrid{cells, size, size}; }
};

Verdict judge(const StoneGrid& grid, int x, int y, Scratch* scratch);

// With the point's stone placed: how many of its threes are real, that is, have a
// four-point that makes no five and is not itself forbidden (judged on this board, by the
// same test: the recursion the definition asks for).
//
// The second place the test is cut short: a three is settled by its first allowed
// four-point, and the count stops once two threes are real, or once the threes left cannot
// bring it to two. The answer asks only whether some allowed four-point exists, so the
// points left untried cannot change it. There is no depth limit: every level puts one
// more stone on an empty point, so the recursion ends, and it goes deeper only where a
// four-point itself makes threes on two other lines, which real games make only a few
// levels deep.
Verdict judge_threes(Scratch& board, int x, int y, const LineShape (&shapes)[4], int three_lines) {
    board.cells[x * board.size + y] = 1;
    int real = 0;
    int untried = three_lines;
    for (int d = 0; d < 4 && real < 2 && real + untried >= 2; ++d) {
        if (shapes[d].four_point_count == 0) continue;
        --untried;
        for (int i = 0; i < shapes[d].four_point_count; ++i) {
            const int k = shapes[d].four_points[i] - Mid;
            if (judge(board.grid(), x + k * StepX[d], y + k * StepY[d], &board) == Verdict::Allowed) {
                ++real;
                break;
            }
        }
    }
    board.cells[x * board.size + y] = 0;
    return real >= 2 ? Verdict::DoubleThree : Verdict::Allowed;
}

// Black on the empty point (x, y) of `grid`. `scratch` is the recursion's own board when
// `grid` is it, null for the caller's grid, which is only read.
Verdict judge(const StoneGrid& grid, int x, int y, Scratch* scratch) {
    LineShape shapes[4];
    bool five = false, overline = false;
    int fours = 0, three_lines = 0;
    for (int d = 0; d < 4; ++d) {
        shapes[d] = line_shape(read_line(grid, x, y, d));
        five = five || shapes[d].run == 5;
        overline = overline || shapes[d].run > 5;
        fours += shapes[d].fours;
        three_lines += shapes[d].four_point_count > 0 ? 1 : 0;
    }
    // A five wins whatever else the stone makes.
    if (five) return Verdict::Five;
    if (overline) return Verdict::Overline;
    if (fours >= 2) return Verdict::DoubleFour;
    // The recursion is needed only where two lines hold a three: one three alone is no
    // double three, whatever its four-points are.
    if (three_lines < 2) return Verdict::Allowed;
    if (scratch != nullptr) return judge_threes(*scratch, x, y, shapes, three_lines);

    // The caller's grid is only read: the recursion works on a copy (on the stack for every
    // board a protocol can ask for, so the engine's searches allocate nothing here).
    constexpr int StackSide = 32;
    std::array<int8_t, StackSide * StackSide> small;
    std::vector<int8_t> large;
    int8_t* cells = small.data();
    if (grid.size > StackSide) {
        large.resize(static_cast<size_t>(grid.size * grid.size));
        cells = large.data();
    }
    for (int cx = 0; cx < grid.size; ++cx) {
        for (int cy = 0; cy < grid.size; ++cy) cells[cx * grid.size + cy] = stone_at(grid, cx, cy);
    }
    Scratch board{cells, grid.size};
    return judge_threes(board, x, y, shapes, three_lines);
}

Forbidden forbidden_of(Verdict verdict) {
    switch (verdict) {
        case Verdict::Overline: return Forbidden::Overline;
        case Verdict::DoubleFour: return Forbidden::DoubleFour;
        case Verdict::DoubleThree: return Forbidden::DoubleThree;
        case Verdict::Allowed:
        case Verdict::Five: return Forbidden::None;
    }
    return Forbidden::None;
}

}  // namespace

Rule rule_from_bits(int64_t bits) {
    if ((bits & 4) != 0) return Rule::Renju;
    if ((bits & 1) != 0) return Rule::Standard;
    return Rule::Freestyle;
}

const char* rule_name(Rule rule) {
    switch (rule) {
        case Rule::Freestyle: return "freestyle";
        case Rule::Standard: return "standard";
        case Rule::Renju: return "renju";
    }
    return "freestyle";
}

bool rule_from_name(const std::string& word, Rule& rule) {
    for (const Rule r : {Rule::Freestyle, Rule::Standard, Rule::Renju}) {
        if (word == rule_name(r)) {
            rule = r;
            return true;
        }
    }
    return false;
}

const char* forbidden_name(Forbidden kind) {
    switch (kind) {
        case Forbidden::None: return "";
        case Forbidden::Overline: return "overline";
        case Forbidden::DoubleFour: return "double four";
        case Forbidden::DoubleThree: return "double three";
    }
    return "";
}

bool needs_exact_five(Rule rule, int colour) { return rule == Rule::Standard || (rule == Rule::Renju && colour == 1); }

Forbidden forbidden_kind(const StoneGrid& grid, Rule rule, int x, int y) {
    if (rule != Rule::Renju || !on_grid(grid, x, y) || stone_at(grid, x, y) != 0) return Forbidden::None;
    return forbidden_of(judge(grid, x, y, nullptr));
}

std::vector<ForbiddenPoint> forbidden_points(const StoneGrid& grid, Rule rule) {
    std::vector<ForbiddenPoint> points;
    if (rule != Rule::Renju) return points;
    for (int x = 0; x < grid.size; ++x) {
        for (int y = 0; y < grid.size; ++y) {
            const Forbidden kind = forbidden_kind(grid, rule, x, y);
            if (kind != Forbidden::None) points.push_back(ForbiddenPoint{x, y, kind});
        }
    }
    return points;
}

bool wins_at(const StoneGrid& grid, Rule rule, int x, int y, int colour) {
    if (!on_grid(grid, x, y) || stone_at(grid, x, y) != 0) return false;
    const bool exact = needs_exact_five(rule, colour);
    for (int d = 0; d < 4; ++d) {
        const int length = 1 + stones_beyond(grid, x, y, d, -1, colour) + stones_beyond(grid, x, y, d, 1, colour);
        if (winning_run(length, exact)) return true;
    }
    return false;
}

std::vector<std::pair<int, int>> winning_line_through(const StoneGrid& grid, Rule rule, int x, int y) {
    if (!on_grid(grid, x, y)) return {};
    const int colour = stone_at(grid, x, y);
    if (colour != 1 && colour != -1) return {};
    const bool exact = needs_exact_five(rule, colour);
    for (int d = 0; d < 4; ++d) {
        const int back = stones_beyond(grid, x, y, d, -1, colour);
        const int ahead = stones_beyond(grid, x, y, d, 1, colour);
        if (!winning_run(1 + back + ahead, exact)) continue;
        std::vector<std::pair<int, int>> line;
        for (int k = -back; k <= ahead; ++k) line.emplace_back(x + k * StepX[d], y + k * StepY[d]);
        return line;
    }
    return {};
}

}  // namespace quintet
