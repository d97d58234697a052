#include "match_board.h"

#include <algorithm>
#include <random>

namespace quintet::match {
namespace {

int8_t cell(const MatchBoard& board, int x, int y) { return board.cells[static_cast<size_t>(x * board.size + y)]; }

bool on_board(const MatchBoard& board, int x, int y) { return x >= 0 && x < board.size && y >= 0 && y < board.size; }

int run_length(const MatchBoard& board, Point p, int dx, int dy, int8_t colour) {
    int n = 0;
    for (int x = p.x + dx, y = p.y + dy; on_board(board, x, y) && cell(board, x, y) == colour; x += dx, y += dy) ++n;
    return n;
}

// Digits only, no sign, at most three of them (no board has 1000 points on a side).
bool parse_coordinate(const std::string& text, size_t& at, int& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
        value = value * 10 + (text[at++] - '0');
    return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

}  // namespace

MatchBoard empty_board(int size) {
    MatchBoard board;
    board.size = size;
    board.cells.assign(static_cast<size_t>(size * size), 0);
    return board;
}

int colour_of_stone(size_t index) { return index % 2 == 0 ? 1 : -1; }

int side_to_move(const MatchBoard& board) { return colour_of_stone(board.stones.size()); }

bool is_empty_point(const MatchBoard& board, Point p) {
    return on_board(board, p.x, p.y) && cell(board, p.x, p.y) == 0;
}

bool board_full(const MatchBoard& board) { return board.stones.size() == board.cells.size(); }

void place_stone(MatchBoard& board, Point p) {
    board.cells[static_cast<size_t>(p.x * board.size + p.y)] = static_cast<int8_t>(side_to_move(board));
    board.stones.push_back(p);
}

bool makes_five(const MatchBoard& board, Point p) { return !five_through(board, p).empty(); }

std::vector<Point> five_through(const MatchBoard& board, Point p) {
    if (!on_board(board, p.x, p.y)) return {};
    const int8_t colour = cell(board, p.x, p.y);
    if (colour == 0) return {};
    constexpr int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto& d : directions) {
        const int back = run_length(board, p, -d[0], -d[1], colour);
        const int ahead = run_length(board, p, d[0], d[1], colour);
        if (1 + back + ahead < 5) continue;
        std::vector<Point> line;
        for (int k = -back; k <= ahead; ++k) line.push_back(Point{p.x + k * d[0], p.y + k * d[1]});
        return line;
    }
    return {};
}

bool parse_move_reply(const std::string& line, int size, Point& p) {
    size_t at = 0;
    if (!parse_coordinate(line, at, p.x)) return false;
    if (at >= line.size() || line[at++] != ',') return false;
    if (!parse_coordinate(line, at, p.y) || at != line.size()) return false;
    return p.x < size && p.y < size;
}

std::string point_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::vector<Point> random_opening(int size, int count, uint64_t seed, uint64_t draw) {
    if (count <= 0) return {};
    if (count >= size * size) return {};
    // The square grows until it holds twice the stones, so an opening stays loose enough
    // not to decide the game by itself.
    const int centre = size / 2;
    int half = 1;
    while ((2 * half + 1) * (2 * half + 1) < 2 * count && 2 * half + 1 < size) ++half;
    std::vector<Point> region;
    for (int x = std::max(0, centre - half); x <= std::min(size - 1, centre + half); ++x)
        for (int y = std::max(0, centre - half); y <= std::min(size - 1, centre + half); ++y)
            region.push_back(Point{x, y});
    if (static_cast<int>(region.size()) < count) return {};

    // seed_seq and mt19937_64 are fully defined by the standard, so an opening is the
    // same with every library; the plain modulo keeps it that way (the distributions are not).
    std::seed_seq seeds{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(draw),
                        static_cast<uint32_t>(draw >> 32)};
    std::mt19937_64 random(seeds);
    for (int attempt = 0; attempt < 100; ++attempt) {
        MatchBoard board = empty_board(size);
        std::vector<Point> pool = region;
        bool five = false;
        for (int i = 0; i < count && !five; ++i) {
            const size_t pick = i + static_cast<size_t>(random() % (pool.size() - i));
            std::swap(pool[i], pool[pick]);
            place_stone(board, pool[i]);
            five = makes_five(board, pool[i]);
        }
        if (!five) return board.stones;
    }
    return {};
}

}  // namespace quintet::match
