#pragma once
// What wins and what is forbidden under each rule a game can be played by: the one
// place the engine and every referee (match runner, board server, review, solver, web
// page) ask. Standard library only, no engine state, so that tools can link it alone.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quintet {

// The rules a game can be played by. The values are the protocol's INFO rule bits.
enum class Rule : uint8_t { Freestyle = 0, Standard = 1, Renju = 4 };

// The rule an INFO rule value (or selfplay --rule, or SGF RU) asks for: 4 set -> Renju;
// else 1 set -> Standard; else Freestyle. Bit 2 (continuous game) is ignored; caro (8) and
// unknown bits are played as freestyle (renju and exact-five take precedence when also set).
Rule rule_from_bits(int64_t bits);
// "freestyle", "standard", "renju"; and back (false for any other word).
const char* rule_name(Rule rule);
bool rule_from_name(const std::string& word, Rule& rule);

// A read-only view of stones: cell (x, y) is cells[x * stride + y], +1 for Black (the side
// that moves first), -1 for White, 0 empty. The engine's Position passes its 30x30 grid
// (stride 30), the referees their size*size vectors (stride size).
struct StoneGrid {
    const int8_t* cells;
    int stride;
    int size;
    // The engine's Position keeps its stones in 32-bit cells: its grid sets these instead of
    // `cells` (see engine_grid).
    const int32_t* wide_cells = nullptr;
};

// The 32-bit cells of the engine's Position, read as above.
inline StoneGrid engine_grid(const int32_t* cells, int stride, int size) {
    return StoneGrid{nullptr, stride, size, cells};
}

// Why Black may not play a point under renju.
enum class Forbidden : uint8_t { None = 0, Overline, DoubleFour, DoubleThree };
// "overline", "double four", "double three" ("" for None).
const char* forbidden_name(Forbidden kind);

// Whether Black may not play the empty point (x, y), and why. None under freestyle and
// standard, for a point that makes exactly five, for an occupied or off-board point.
Forbidden forbidden_kind(const StoneGrid& grid, Rule rule, int x, int y);

// The points forbidden to Black in the position, in scan order (x outer, then y), with why.
struct ForbiddenPoint {
    int x, y;
    Forbidden kind;
};
std::vector<ForbiddenPoint> forbidden_points(const StoneGrid& grid, Rule rule);

// Whether a stone of `colour` (+1 or -1) on the empty point (x, y) completes a winning line
// under `rule`: five or more (freestyle; White under renju), exactly five (standard; Black
// under renju). It says nothing about forbidden points (a referee asks forbidden_kind first).
bool wins_at(const StoneGrid& grid, Rule rule, int x, int y, int colour);

// For a referee, after the stone at (x, y) was placed: the stones of the first winning line
// through it under `rule` (directions x, y, diagonal, anti-diagonal; one end to the other),
// empty when there is none.
std::vector<std::pair<int, int>> winning_line_through(const StoneGrid& grid, Rule rule, int x, int y);

// Whether `colour` wins only with exactly five under `rule` (a longer line is no win).
bool needs_exact_five(Rule rule, int colour);

}  // namespace quintet
