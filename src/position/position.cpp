/*
 * Keeps the hash, threat summaries, nearness weights, line rows and bounding boxes of a game in
 * step as stones are played and taken back. Playing a stone pushes the move and the resulting
 * summaries on two parallel stacks; undoing reverses the hash and the weights by the opposite
 * change and gets the summaries back from the stack. Both hand the stone to update_proximity
 * through last_move and last_colour, which must be set before the call.
 */
#include "position/position.h"

#include <algorithm>
#include <cassert>

#include "position/line_analysers.h"
#include "position/zobrist.h"
#include "protocol/settings.h"

namespace quintet {

// The other members already start as an empty board; lines and effects have no initialisers of
// their own.
Position::Position() {
    read_lines_by_rule(settings.rule);
    reset_line_bits(lines, settings.board_size);
    forget_point_effects(effects);
}

void clear(Position& pos) {
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            pos.proximity[x][y] = 0;
            pos.cells[x][y] = 0;
        }
    }
    pos.hash = 0;
    pos.move_count = 0;
    pos.threats[0] = ThreatSummary{};
    pos.threats[1] = ThreatSummary{};
    pos.move_stack.clear();
    pos.threat_stack.clear();
    pos.side_to_move = 1;
    read_lines_by_rule(settings.rule);
    reset_line_bits(pos.lines, n);
    forget_point_effects(pos.effects);  // the walls of the lines may have moved
}

void make_move(Position& pos, int8_t x, int8_t y) {
    assert(x >= 0 && x < settings.board_size && y >= 0 && y < settings.board_size && "make_move off the board");
    assert(pos.cells[x][y] == 0 && "make_move on an occupied point");
    pos.hash ^= zobrist_key(pos.side_to_move, x, y, settings.board_size);
    pos.move_count += 1;
    pos.last_move = Move{x, y};
    pos.last_colour = pos.side_to_move;
    update_threats(pos);
    update_proximity(pos);
    pos.move_stack.push_back(Move{x, y});
    // The box grows from that of the stones before: bounds[0] stays empty (30, -1), so a first
    // stone at (7, 7) gives 7 to 7. Undoing leaves this array alone, since the lower count selects
    // the older box.
    StoneBounds box = pos.bounds[pos.move_count - 1];
    box.min_x = std::min(box.min_x, x);
    box.max_x = std::max(box.max_x, x);
    box.min_y = std::min(box.min_y, y);
    box.max_y = std::max(box.max_y, y);
    pos.bounds[pos.move_count] = box;
    pos.threat_stack.push_back({pos.threats[0], pos.threats[1]});
    pos.side_to_move = -pos.side_to_move;
}

void undo_move(Position& pos) {
    assert(!pos.move_stack.empty() && "undo_move with no stone to take back");
    if (pos.move_stack.empty()) return;
    pos.move_count -= 1;
    const Move m = pos.move_stack.back();
    // The colour is read before the cell is emptied; the same key XORed a second time cancels out.
    const int colour = pos.cells[m.x][m.y] == -1 ? -1 : 1;
    pos.hash ^= zobrist_key(colour, m.x, m.y, settings.board_size);
    pos.last_move = m;
    // Zero makes update_proximity subtract.
    pos.last_colour = 0;
    pos.cells[m.x][m.y] = 0;
    clear_line_stone(pos.lines, m.x, m.y, colour);
    update_proximity(pos);
    pos.move_stack.pop_back();
    pos.threat_stack.pop_back();
    // The top entry now holds the summaries as they stood after the stone before.
    if (pos.threat_stack.empty()) {
        pos.threats[0] = ThreatSummary{};
        pos.threats[1] = ThreatSummary{};
    } else {
        pos.threats[0] = pos.threat_stack.back()[0];
        pos.threats[1] = pos.threat_stack.back()[1];
    }
    pos.side_to_move = -pos.side_to_move;
}

void update_proximity(Position& pos) {
    // The rays (0,+1), (0,-1), (+1,0), (-1,0), (+1,+1), (-1,-1), (+1,-1), (-1,+1) as steps of the grids.
    static constexpr int Steps[8] = {
        1, -1, BoardStride, -BoardStride, BoardStride + 1, -BoardStride - 1, BoardStride - 1, -BoardStride + 1};
    const int n = settings.board_size;
    const int sign = pos.last_colour != 0 ? 1 : -1;
    const int x = pos.last_move.x, y = pos.last_move.y;
    // The point itself gets 3 from each of the 8 rays; along a ray its neighbour gets
    // 2 and the next point 1, as far as the ray stays on the board.
    int32_t* at = &pos.proximity[x][y];
    at[0] += sign * 24;
    if (x >= 2 && x < n - 2 && y >= 2 && y < n - 2) {
        for (const int step : Steps) {
            at[step] += sign * 2;
            at[2 * step] += sign;
        }
        return;
    }
    const int up_x = std::min(2, n - 1 - x), down_x = std::min(2, x);
    const int up_y = std::min(2, n - 1 - y), down_y = std::min(2, y);
    // Listed in the order of Steps. A diagonal is cut by its nearer edge: at (0, 1) the ray
    // (+1,-1) reaches min(2, 1) = 1. Unclipped, a step below y = 0 would land in the previous
    // row's storage.
    const int reach[8] = {up_y,
                          down_y,
                          up_x,
                          down_x,
                          std::min(up_x, up_y),
                          std::min(down_x, down_y),
                          std::min(up_x, down_y),
                          std::min(down_x, up_y)};
    for (int r = 0; r < 8; ++r) {
        if (reach[r] >= 1) at[Steps[r]] += sign * 2;
        if (reach[r] >= 2) at[2 * Steps[r]] += sign;
    }
}

}  // namespace quintet
