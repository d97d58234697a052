#include "position/forbidden_moves.h"

#include <bit>

#include "position/candidates.h"
#include "position/line_analysers.h"
#include "position/line_tables.h"
#include "position/rules.h"

namespace quintet {
namespace {

// Black's unbroken run through the empty point (x, y) along line D, were Black to play it.
template <int D>
int black_run(const LineBits& lines, int x, int y) {
    const LineSpot at = line_spot<D>(x, y);
    const uint64_t own = lines.stones[D][at.line][0];
    return 1 + std::countr_one(own >> (at.bit + 1)) + std::countl_one(own << (64 - at.bit));
}

// A forbidden point makes threes or fours on two lines, two fours on one line, or a line
// longer than five. Under renju Black's line kinds count exact fives only, so a three
// through the point (a straight four one stone away, each end making exactly five) shows
// as an open three or more on its line, a four as a four or more, and two fours on one
// line as an open four. A point that shows none of these is not forbidden, and most
// points are told so here without the rules module's full test.
bool may_be_forbidden(const Position& pos, int x, int y) {
    const PointEffect& e = point_effect(pos, x, y);
    int lines_with_threes = 0;
    for (int d = 0; d < DirectionCount; ++d) {
        const int kind = static_cast<int>((e.kinds[d] >> 4) & 15);  // Black's window with Black's stone there
        if (kind == OpenFour) return true;
        if (kind >= OpenThree && kind != NoKindSlot) ++lines_with_threes;
    }
    if (lines_with_threes >= 2) return true;
    const LineBits& lines = pos.lines;
    return black_run<0>(lines, x, y) > 5 || black_run<1>(lines, x, y) > 5 || black_run<2>(lines, x, y) > 5 ||
           black_run<3>(lines, x, y) > 5;
}

}  // namespace

bool black_forbidden(const Position& pos, int x, int y) {
    if (!may_be_forbidden(pos, x, y)) return false;
    const StoneGrid grid = engine_grid(&pos.cells[0][0], BoardStride, settings.board_size);
    return forbidden_kind(grid, Rule::Renju, x, y) != Forbidden::None;
}

size_t remove_forbidden_points(const Position& pos, ScoredMove* list, size_t count) {
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!black_forbidden(pos, list[i].move.x, list[i].move.y)) list[kept++] = list[i];
    }
    return kept;
}

bool black_cannot_block_four(const Position& pos) {
    // A four's completion lies next to one of its stones, so among the points near the
    // stones. The engine is single-threaded and this is no search: one list will do.
    static ScoredMove near[BoardCells];
    const size_t count = collect_near_points(pos, near);
    const KindLanes white = lanes_of(pos.threats[1]);
    bool completions = false;
    for (size_t i = 0; i < count; ++i) {
        const int x = near[i].move.x, y = near[i].move.y;
        if (after_stone(white, point_effect(pos, x, y), -1, -1)[Five] <= white[Five]) continue;
        if (!black_forbidden(pos, x, y)) return false;
        completions = true;
    }
    return completions;
}

}  // namespace quintet
