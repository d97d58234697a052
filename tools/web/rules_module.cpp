// The rules module (src/position/rules.h) for the web page's referee, as a WebAssembly
// module of its own: small enough for the page to compile at once, as it loads, and call
// without waiting (tools/web/rules_client.js). The page writes a position into the cell
// buffer and reads answers from the output buffer, so that nothing crosses the boundary
// but numbers and no call allocates on the page's side.
#include <cstdint>

#include "position/rules.h"

namespace {

constexpr int MaxSize = 30;
int8_t cells[MaxSize * MaxSize];     // x * size + y: +1 Black, -1 White, 0 empty
int32_t out[3 * MaxSize * MaxSize];  // the answers: x, y (and a kind) per point

quintet::StoneGrid grid(int size) { return quintet::StoneGrid{cells, size, size}; }

bool fits(int size) { return size >= 1 && size <= MaxSize; }

}  // namespace

extern "C" {

int8_t* quintet_rules_cells() { return cells; }
int32_t* quintet_rules_out() { return out; }

// The rule an INFO rule value asks for (0, 1 or 4).
int quintet_rules_from_bits(int bits) { return static_cast<int>(quintet::rule_from_bits(bits)); }

// Why Black may not play (x, y): 0 none, 1 overline, 2 double four, 3 double three.
int quintet_rules_forbidden(int size, int rule, int x, int y) {
    if (!fits(size)) return 0;
    return static_cast<int>(quintet::forbidden_kind(grid(size), quintet::rule_from_bits(rule), x, y));
}

// The points forbidden to Black, as x, y, kind in `out`; their count.
int quintet_rules_forbidden_points(int size, int rule) {
    if (!fits(size)) return 0;
    int n = 0;
    for (const quintet::ForbiddenPoint& p : quintet::forbidden_points(grid(size), quintet::rule_from_bits(rule))) {
        out[3 * n] = p.x;
        out[3 * n + 1] = p.y;
        out[3 * n + 2] = static_cast<int32_t>(p.kind);
        ++n;
    }
    return n;
}

// The winning line through the stone at (x, y), as x, y pairs in `out`; its length (0: none).
int quintet_rules_winning_line(int size, int rule, int x, int y) {
    if (!fits(size)) return 0;
    int n = 0;
    for (const auto& [px, py] : quintet::winning_line_through(grid(size), quintet::rule_from_bits(rule), x, y)) {
        out[2 * n] = px;
        out[2 * n + 1] = py;
        ++n;
    }
    return n;
}
}
