#pragma once
#include <cstdint>

namespace quintet {

enum ThreatKind : int {
    One = 0,
    OpenOne = 1,
    Two = 2,
    OpenTwo = 3,
    Three = 4,
    OpenThree = 5,
    Four = 6,
    OpenFour = 7,
    Five = 8,
};

inline constexpr int ThreatKindCount = 9;

// The kinds are ordered by strength, and the window rule picks the larger of two
// kinds by their index: the order is part of what the engine computes.
static_assert(One == 0 && OpenOne == 1 && Two == 2 && OpenTwo == 3 && Three == 4 && OpenThree == 5 && Four == 6 &&
              OpenFour == 7 && Five == 8 && ThreatKindCount == Five + 1);

// The closed and the open kind of a line of 1 to 4 stones (index 0 unused).
inline constexpr ThreatKind ClosedKindOf[5] = {One, One, Two, Three, Four};
inline constexpr ThreatKind OpenKindOf[5] = {OpenOne, OpenOne, OpenTwo, OpenThree, OpenFour};

// Counts of a side's line windows by kind. 8-bit two's-complement counters:
// they follow the incremental updates exactly and may even go negative.
struct ThreatSummary {
    int8_t count[ThreatKindCount] = {};
    int8_t operator[](int k) const { return count[k]; }
    int8_t& operator[](int k) { return count[k]; }
    friend bool operator==(const ThreatSummary&, const ThreatSummary&) = default;
};

}  // namespace quintet
