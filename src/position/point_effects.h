#pragma once
// What a stone on an empty point would do to the two threat summaries, kept per
// point with the position so that the searches, which ask the same of the same
// points in position after position, read the lines through a point again only
// when a stone near it on one of them has changed.
#include <cstdint>
#include <cstring>

#include "position/move.h"
#include "position/threat_summary.h"

namespace quintet {

// A summary's nine counters as the lanes of a 16-byte vector: lane 9 takes the
// windows that count for no kind, so that counting needs no branch; the rest pad.
// Lanes add with 8-bit wrap, like the counters: one vector addition where the
// compiler has vector types (GCC and Clang), a loop elsewhere.
#if defined(__GNUC__) || defined(__clang__)
typedef uint8_t LaneVector __attribute__((vector_size(16)));
#define QUINTET_LANE_VECTORS 1
#else
struct LaneVector {
    uint8_t lane[16];
    uint8_t operator[](int k) const { return lane[k]; }
    uint8_t& operator[](int k) { return lane[k]; }
};
#endif

struct KindLanes {
    LaneVector v;
    int8_t operator[](int k) const { return static_cast<int8_t>(v[k]); }
};

inline KindLanes lanes_of(const ThreatSummary& summary) {
    KindLanes t{};
    std::memcpy(&t.v, summary.count, ThreatKindCount);
    return t;
}

inline ThreatSummary summary_of_lanes(const KindLanes& t) {
    ThreatSummary summary;
    std::memcpy(summary.count, &t.v, ThreatKindCount);
    return summary;
}

inline KindLanes operator+(KindLanes a, const KindLanes& b) {
#if defined(QUINTET_LANE_VECTORS)
    a.v += b.v;
#else
    for (int i = 0; i < 16; ++i) a.v[i] = static_cast<uint8_t>(a.v[i] + b.v[i]);
#endif
    return a;
}
inline KindLanes operator-(KindLanes a, const KindLanes& b) {
#if defined(QUINTET_LANE_VECTORS)
    a.v -= b.v;
#else
    for (int i = 0; i < 16; ++i) a.v[i] = static_cast<uint8_t>(a.v[i] - b.v[i]);
#endif
    return a;
}

struct alignas(64) PointEffect {
    // Per line through the point: the line's key (its stones) when the entry was filled.
    uint64_t key[4];
    // Per line and colour's view (the low 16 bits for +1, the high for -1): the
    // kind slots of the window through the point empty and with a stone of that
    // colour, and of the two halves when the other colour takes the point.
    uint32_t kinds[4];
    // Summed over the four lines, the change to the summary of view v
    // (0: colour +1, 1: colour -1) with a stone of the other colour [v][0] or of
    // v's own colour [v][1] on the point.
    KindLanes change[2][2];
};

struct PointEffects {
    PointEffect at[BoardCells];
};

// Every entry unread, as for a new board.
void forget_point_effects(PointEffects& effects);

// The summary of `side` (as lanes) with a stone of `colour` on the point `e` describes.
inline KindLanes after_stone(const KindLanes& summary, const PointEffect& e, int colour, int side) {
    return summary + e.change[side == 1 ? 0 : 1][colour == side ? 1 : 0];
}

}  // namespace quintet
