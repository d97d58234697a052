// Searches a fixed list of positions from empty tables and prints the node count
// (alpha-beta plus threat-search calls), which is a signature of the search.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "bench_positions.h"
#include "protocol/settings.h"
#include "tool_support.h"

using namespace quintet;

namespace {

const char* const Usage =
    "usage: bench [big] [--expect-nodes N] [--only i,j,...]\n"
    "       bench -h | --help\n"
    "  Searches the fixed benchmark positions from empty tables and prints, for each, its move,\n"
    "  depth, nodes and time, then \"bench: nodes N ms M nodes/s R\". The node count of the\n"
    "  default list is a signature of the search.\n"
    "  big              the middle games on 20x20 and 30x30 boards instead, to time big boards\n"
    "  --expect-nodes N  exit 1 when the node total differs from N\n"
    "  --only i,j,...    search only the listed positions (numbered from 1)\n";

}  // namespace

int main(int argc, char** argv) {
    long long expected = -1;
    std::string only;
    std::span<const BenchPosition> positions = BenchPositions;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "big") == 0) {
            positions = BigBenchPositions;
        } else if (std::strcmp(argv[i], "--expect-nodes") == 0 && i + 1 < argc) {
            expected = std::atoll(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only.push_back(',');
            only.append(argv[++i]);
            only.push_back(',');
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "bench: bad option %s\n%s", argv[i], Usage);
            return 2;
        }
    }
    reset_settings_to_defaults();
    static Position pos;
    uint64_t total_nodes = 0;
    int64_t total_ms = 0;
    int index = 0;
    for (const BenchPosition& bp : positions) {
        ++index;
        char key[16];
        std::snprintf(key, sizeof(key), ",%d,", index);
        if (!only.empty() && only.find(key) == std::string::npos) continue;
        settings.board_size = bp.board_size;
        std::string error;
        if (!play_move_list(pos, bp.moves, error)) {
            std::fprintf(stderr, "bench position %s: %s\n", bp.name, error.c_str());
            return 2;
        }
        const ThinkResult r = think(pos);
        const uint64_t nodes = r.ab_calls + r.ts_calls;
        total_nodes += nodes;
        total_ms += r.ms;
        std::printf("%2d %-24s move %s depth %d nodes %" PRIu64 " ms %" PRId64 "\n", index, bp.name,
                    r.move ? (std::to_string(r.move->x) + "," + std::to_string(r.move->y)).c_str() : "none", r.depth,
                    nodes, r.ms);
        std::fflush(stdout);
    }
    const double rate = total_ms > 0 ? 1000.0 * static_cast<double>(total_nodes) / static_cast<double>(total_ms) : 0.0;
    std::printf("bench: nodes %" PRIu64 " ms %" PRId64 " nodes/s %.0f\n", total_nodes, total_ms, rate);
    if (expected >= 0 && static_cast<uint64_t>(expected) != total_nodes) {
        std::fprintf(stderr, "bench signature changed: expected %lld nodes, searched %" PRIu64 "\n", expected,
                     total_nodes);
        return 1;
    }
    return 0;
}
