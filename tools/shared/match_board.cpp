/*
 * Keeps a game in two forms, a grid of cells and the list of stones in played order, and judges
 * moves on it. The turn follows from the number of stones alone, so placing a stone changes both
 * forms and passes the turn. A refereed move is tested for a forbidden point, then placed, then
 * searched for a winning line, in that order. Random openings go through the same path and are
 * drawn again when a stone ends the game.
 */
#include "match_board.h"

#include <algorithm>
#include <random>

namespace quintet::match {
namespace {

// x is the outer index: on a 15-point board (7,8) is cell 7 * 15 + 8 = 113. There is no range
// check here, so the point has to pass on_board first.
int8_t cell(const MatchBoard& board, int x, int y) { return board.cells[static_cast<size_t>(x * board.size + y)]; }

bool on_board(const MatchBoard& board, int x, int y) { return x >= 0 && x < board.size && y >= 0 && y < board.size; }

// Digits only, no sign, at most three of them (no board has 1000 points on a side).
bool parse_coordinate(const std::string& text, size_t& at, int& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
        value = value * 10 + (text[at++] - '0');
    // The next character must not be a digit, so "1234" is refused rather than read as 123.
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
    // The colour has to be taken before push_back, which passes the turn to the other side.
    board.cells[static_cast<size_t>(p.x * board.size + p.y)] = static_cast<int8_t>(side_to_move(board));
    board.stones.push_back(p);
}

StoneGrid stone_grid(const MatchBoard& board) { return StoneGrid{board.cells.data(), board.size, board.size}; }

bool makes_five(const MatchBoard& board, Point p, Rule rule) { return !five_through(board, p, rule).empty(); }

std::vector<Point> five_through(const MatchBoard& board, Point p, Rule rule) {
    std::vector<Point> line;
    for (const auto& [x, y] : winning_line_through(stone_grid(board), rule, p.x, p.y)) line.push_back(Point{x, y});
    return line;
}

Forbidden forbidden_move(const MatchBoard& board, Rule rule, Point p) {
    if (side_to_move(board) != 1) return Forbidden::None;
    return forbidden_kind(stone_grid(board), rule, p.x, p.y);
}

Verdict play_refereed(MatchBoard& board, Rule rule, Point p) {
    Verdict verdict;
    // Asked while p is still empty and its player still to move; once the stone is placed, Black's
    // move would look like White's turn and come back as None.
    verdict.forbidden = forbidden_move(board, rule, p);
    place_stone(board, p);
    if (verdict.forbidden == Forbidden::None) verdict.line = five_through(board, p, rule);
    return verdict;
}

bool parse_move_reply(const std::string& line, int size, Point& p) {
    size_t at = 0;
    if (!parse_coordinate(line, at, p.x)) return false;
    // The comma must follow the digits at once, so "7, 8" fails, and so does a trailing '\r' after
    // the second number. A false return may leave p partly overwritten.
    if (at >= line.size() || line[at++] != ',') return false;
    if (!parse_coordinate(line, at, p.y) || at != line.size()) return false;
    return p.x < size && p.y < size;
}

std::string point_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::vector<Point> random_opening(int size, int count, uint64_t seed, uint64_t draw, Rule rule) {
    if (count <= 0) return {};
    if (count >= size * size) return {};
    // The square grows until it holds twice the stones, so an opening stays loose enough
    // not to decide the game by itself.
    const int centre = size / 2;
    // For 5 stones the region must hold 10 points: 3 x 3 is too small, so half becomes 2 and the
    // square 5 x 5.
    int half = 1;
    while ((2 * half + 1) * (2 * half + 1) < 2 * count && 2 * half + 1 < size) ++half;
    std::vector<Point> region;
    // Clamped because on an even size the square can stick out: size 6 with half 3 would reach x =
    // 6.
    for (int x = std::max(0, centre - half); x <= std::min(size - 1, centre + half); ++x)
        for (int y = std::max(0, centre - half); y <= std::min(size - 1, centre + half); ++y)
            region.push_back(Point{x, y});
    if (static_cast<int>(region.size()) < count) return {};

    // seed_seq and mt19937_64 are fully defined by the standard, so an opening is the
    // same with every library; the plain modulo keeps it that way (the distributions are not).
    std::seed_seq seeds{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32), static_cast<uint32_t>(draw),
                        static_cast<uint32_t>(draw >> 32)};
    // Seeded once, outside the attempts, so that a retry draws new stones instead of repeating the
    // failed ones.
    std::mt19937_64 random(seeds);
    for (int attempt = 0; attempt < 100; ++attempt) {
        MatchBoard board = empty_board(size);
        std::vector<Point> pool = region;
        bool decided = false;  // a stone won or was forbidden
        for (int i = 0; i < count && !decided; ++i) {
            // A partial shuffle: the pick comes from index i onwards, so points already used
            // cannot return and the stones are distinct.
            const size_t pick = i + static_cast<size_t>(random() % (pool.size() - i));
            std::swap(pool[i], pool[pick]);
            const Verdict verdict = play_refereed(board, rule, pool[i]);
            decided = verdict.forbidden != Forbidden::None || !verdict.line.empty();
        }
        if (!decided) return board.stones;
    }
    return {};
}

}  // namespace quintet::match
