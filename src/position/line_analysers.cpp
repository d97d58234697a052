#include "position/line_analysers.h"

#include "position/line_tables.h"
#include "protocol/settings.h"

namespace quintet {
namespace {

template <Direction D>
struct Step;
template <>
struct Step<Direction::AlongY> { static constexpr int dx = 0, dy = 1; };
template <>
struct Step<Direction::AlongX> { static constexpr int dx = 1, dy = 0; };
template <>
struct Step<Direction::Diagonal> { static constexpr int dx = 1, dy = 1; };
template <>
struct Step<Direction::AntiDiagonal> { static constexpr int dx = 1, dy = -1; };

inline void bump(ThreatSummary& summary, int code, int delta) {
    const int kind = WindowKindTable[code];
    if (kind >= 0) summary[kind] = static_cast<int8_t>(summary[kind] + delta);
}

template <Direction D>
void line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side, int delta) {
    constexpr int dx = Step<D>::dx;
    constexpr int dy = Step<D>::dy;
    const int n = settings.board_size;
    // Appends cell k to the code; false when the walk stops there.
    auto read = [&](int k, int& code) {
        const int px = x + k * dx;
        const int py = y + k * dy;
        if (px < 0 || px >= n || py < 0 || py >= n) return false;
        const int cell = pos.cells[px][py];
        if (cell == -side) return false;
        code = (code << 1) | (cell == side ? 1 : 0);
        return true;
    };

    if (pos.cells[x][y] != -side) {
        int back = 1;
        for (int k = 0; k >= -5 && read(k, back); --k) {
        }
        int code = BackHalfTable[back];
        for (int k = 0; k <= 5 && read(k, code); ++k) {
        }
        bump(summary, code, delta);
    } else {
        // The point blocks this side: the halves on either side count separately.
        int behind = 1;
        for (int k = -1; k >= -6 && read(k, behind); --k) {
        }
        bump(summary, behind, delta);
        int ahead = 1;
        for (int k = 1; k <= 6 && read(k, ahead); ++k) {
        }
        bump(summary, ahead, delta);
    }
}

template <int Delta>
void all_lines(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    line_threats<Direction::AlongY>(summary, pos, x, y, side, Delta);
    line_threats<Direction::AlongX>(summary, pos, x, y, side, Delta);
    line_threats<Direction::Diagonal>(summary, pos, x, y, side, Delta);
    line_threats<Direction::AntiDiagonal>(summary, pos, x, y, side, Delta);
}

}  // namespace

template <Direction D>
void add_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    line_threats<D>(summary, pos, x, y, side, 1);
}
template <Direction D>
void remove_line_threats(ThreatSummary& summary, const Position& pos, int x, int y, int side) {
    line_threats<D>(summary, pos, x, y, side, -1);
}

template void add_line_threats<Direction::AlongY>(ThreatSummary&, const Position&, int, int, int);
template void add_line_threats<Direction::AlongX>(ThreatSummary&, const Position&, int, int, int);
template void add_line_threats<Direction::Diagonal>(ThreatSummary&, const Position&, int, int, int);
template void add_line_threats<Direction::AntiDiagonal>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::AlongY>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::AlongX>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::Diagonal>(ThreatSummary&, const Position&, int, int, int);
template void remove_line_threats<Direction::AntiDiagonal>(ThreatSummary&, const Position&, int, int, int);

void update_threats(Position& pos) {
    const int x = pos.last_move.x;
    const int y = pos.last_move.y;
    all_lines<-1>(pos.threats[0], pos, x, y, 1);
    all_lines<-1>(pos.threats[1], pos, x, y, -1);
    pos.cells[x][y] = pos.last_colour;
    all_lines<1>(pos.threats[0], pos, x, y, 1);
    all_lines<1>(pos.threats[1], pos, x, y, -1);
}

ThreatSummary threats_after(Position& pos, int x, int y, int colour, int side) {
    ThreatSummary summary = summary_of(pos, side);
    all_lines<-1>(summary, pos, x, y, side);
    const int saved = pos.cells[x][y];
    pos.cells[x][y] = colour;
    all_lines<1>(summary, pos, x, y, side);
    pos.cells[x][y] = saved;
    return summary;
}

}  // namespace quintet
