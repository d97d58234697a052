/*
 * Brings the engine's global settings and search state to a known start, and builds, filters,
 * prints and compares positions and move lists. A position is either played through make_move or
 * written directly into its cells and line rows. The scans over a whole board take its size from
 * the global settings, not from the position, so fresh_engine_state has to set the size before
 * them.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "position/move_text.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/alpha_beta.h"
#include "search/search_state.h"
#include "search/search_tables.h"

namespace quintet::test {

void fresh_engine_state(int board_size) {
    reset_settings_to_defaults();
    // Set after the reset, which would otherwise put the default size back.
    settings.board_size = board_size;
    reset_search_state();
    start_turn_clock();
}

namespace {

template <typename Each>
void for_each_point(const std::string& text, Each each) {
    std::vector<Move> points;
    std::string bad;
    // The whole text is parsed before the first call of `each`, so one bad point means that none
    // is placed.
    if (!parse_point_list(text, points, bad)) {
        ADD_FAILURE() << "bad point " << bad;
        return;
    }
    for (const Move m : points) each(m.x, m.y);
}

}  // namespace

void play(Position& pos, const std::string& moves) {
    clear(pos);
    for_each_point(moves, [&](int x, int y) {
        // The return leaves only the lambda: the point is skipped and later ones are still played.
        // As no move was made, the colours do not advance: in "3,3 3,3 4,4" the stone on 4,4 is
        // -1.
        if (pos.cells[x][y] != 0) {
            ADD_FAILURE() << "occupied point " << x << "," << y;
            return;
        }
        make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
    });
}

void put_cell(Position& pos, int x, int y, int colour) {
    // The old stone leaves the line rows first, while the cell still tells its colour.
    if (pos.cells[x][y] != 0) clear_line_stone(pos.lines, x, y, pos.cells[x][y]);
    pos.cells[x][y] = colour;
    if (colour != 0) set_line_stone(pos.lines, x, y, colour);
}

void put_stones(Position& pos, const std::string& plus_stones, const std::string& minus_stones) {
    clear(pos);
    for_each_point(plus_stones, [&](int x, int y) { put_cell(pos, x, y, 1); });
    for_each_point(minus_stones, [&](int x, int y) { put_cell(pos, x, y, -1); });
}

std::optional<MoveList> cached_list(int move_count, uint64_t hash) {
    const MoveListView view = move_cache_find(move_count, hash);
    if (!view) return std::nullopt;
    return MoveList(view.begin(), view.end());
}

std::string list_text(const MoveList& list) {
    std::ostringstream out;
    for (const ScoredMove& m : list) {
        // int{} makes the int8_t coordinates print as numbers rather than characters.
        out << (out.tellp() > 0 ? " " : "") << int{m.move.x} << "," << int{m.move.y} << ":" << m.score;
    }
    return out.str();
}

MoveList tagged(const std::string& points) {
    MoveList list;
    std::istringstream words(points);
    std::string word;
    while (words >> word) {
        int x = 0, y = 0;
        char sep = 0;
        // Read as int, because extracting into an int8_t would take a single character.
        std::istringstream(word) >> x >> sep >> y;
        const int32_t score = 100 + static_cast<int32_t>(list.size());
        list.push_back(ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, score});
    }
    return list;
}

MoveList every_empty_point(const Position& pos) {
    MoveList list;
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (pos.cells[x][y] != 0) continue;
            // Occupied points use up no score. On an empty board of 15, 0,1 gets 1001 and 1,0 gets
            // 1015.
            const int32_t score = 1000 + static_cast<int32_t>(list.size());
            list.push_back(ScoredMove{Move{static_cast<int8_t>(x), static_cast<int8_t>(y)}, score});
        }
    }
    return list;
}

MoveList entries_at(const MoveList& list, const std::string& points) {
    const MoveList wanted = tagged(points);
    MoveList out;
    // The outer loop runs over `list`, so its order and scores survive; the scores that tagged
    // gives are ignored.
    for (const ScoredMove& m : list) {
        for (const ScoredMove& w : wanted) {
            if (m.move == w.move) out.push_back(m);
        }
    }
    EXPECT_EQ(out.size(), wanted.size()) << "expected point missing from the candidates: " << points;
    return out;
}

bool same_position(const Position& a, const Position& b) {
    const int n = settings.board_size;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (a.cells[x][y] != b.cells[x][y] || a.proximity[x][y] != b.proximity[x][y]) return false;
        }
    }
    // Sizes come first because the loops below index both stacks by the length of a's.
    if (a.move_stack.size() != b.move_stack.size() || a.threat_stack.size() != b.threat_stack.size()) return false;
    for (size_t i = 0; i < a.move_stack.size(); ++i) {
        if (!(a.move_stack[i] == b.move_stack[i])) return false;
    }
    for (size_t i = 0; i < a.threat_stack.size(); ++i) {
        if (!(a.threat_stack[i] == b.threat_stack[i])) return false;
    }
    return a.hash == b.hash && a.threats[0] == b.threats[0] && a.threats[1] == b.threats[1] &&
           a.move_count == b.move_count && a.side_to_move == b.side_to_move;
}

std::string param_name(const char* name) {
    std::string text;
    // The cast matters because std::isalnum is undefined for negative char values. Names that
    // differ only in punctuation become equal: "a-b" and "a b" both give "a_b".
    for (const char* p = name; *p; ++p) text += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return text;
}

}  // namespace quintet::test
