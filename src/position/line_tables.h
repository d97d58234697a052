#pragma once
#include <array>
#include <cstdint>

#include "position/threat_summary.h"

namespace quintet {

// A window is a run of up to 11 cells along a line, each an own stone or empty.
// Its code is a leading 1 followed by one bit per cell (first cell highest,
// 1 = stone), so codes run from 1 (empty window) to 4095.
inline constexpr int WindowCodeCount = 4096;
inline constexpr int BackCodeCount = 128;

// The kind of a window of `len` cells, or -1 when it counts for no kind. With `exact`, only
// exactly five in a row wins (standard, and Black under renju): a five, a four's completion,
// the best five cells and an open frame count only where a stone there makes no longer line,
// which the cells past the window's ends tell too (`own_before`, `own_after`: an own stone
// just before the first cell, just after the last).
constexpr int window_kind(const bool* stone, int len, bool exact, bool own_before, bool own_after) {
    if (len < 5) return -1;

    // The cells the analysed point can occupy in a window of this length.
    const int lo = len - 6 > 0 ? len - 6 : 0;
    const int hi = len - 1 < 5 ? len - 1 : 5;
    bool centre_empty = true;
    for (int p = lo; p <= hi; ++p) centre_empty = centre_empty && !stone[p];
    int first = -1, last = -1, last_before = -1, first_after = -1;
    for (int p = 0; p < len; ++p) {
        if (!stone[p]) continue;
        if (first < 0) first = p;
        last = p;
        if (p < lo) last_before = p;
        if (p > hi && first_after < 0) first_after = p;
    }

    // Split windows: stones on both sides of an empty centre.
    bool ignore_left = false;
    bool ignore_right = false;
    if (centre_empty && last_before >= 0 && first_after >= 0) {
        const int span_left = first_after - first;  // c - a
        const int span_right = last - last_before;  // d - b
        if (span_left >= 6 && span_right >= 6) return -1;
        ignore_right = span_left >= 6;
        ignore_left = span_right >= 6 || (span_left == 5 && span_right == 5);
    }
    auto ignored = [&](int start, int width) {
        bool any = false, left_only = true, right_only = true;
        for (int p = start; p < start + width; ++p) {
            if (!stone[p]) continue;
            any = true;
            if (p >= lo) left_only = false;
            if (p <= hi) right_only = false;
        }
        return any && ((ignore_left && left_only) || (ignore_right && right_only));
    };
    auto stones_in = [&](int start, int width) {
        int count = 0;
        for (int p = start; p < start + width; ++p) count += stone[p] ? 1 : 0;
        return count;
    };
    // Under exact five: no own stone on either side of the cells, so that filling them
    // makes no line longer than they are.
    auto bounded = [&](int start, int width) {
        if (!exact) return true;
        const bool before = start == 0 ? own_before : stone[start - 1];
        const bool after = start + width == len ? own_after : stone[start + width];
        return !before && !after;
    };

    for (int i = 0; i + 5 <= len; ++i) {
        if (stones_in(i, 5) == 5 && bounded(i, 5)) return Five;
    }

    int completion_mask = 0;
    for (int i = 0; i + 5 <= len; ++i) {
        if (stones_in(i, 5) != 4 || ignored(i, 5) || !bounded(i, 5)) continue;
        for (int p = i; p < i + 5; ++p) {
            if (!stone[p]) completion_mask |= 1 << p;
        }
    }
    if (completion_mask != 0) {
        const bool two_or_more = (completion_mask & (completion_mask - 1)) != 0;
        return two_or_more ? OpenFour : Four;
    }

    int most = 0;
    for (int i = 0; i + 5 <= len; ++i) {
        const int count = bounded(i, 5) ? stones_in(i, 5) : 0;
        most = count > most ? count : most;
    }
    int kind = most >= 1 ? ClosedKindOf[most] : -1;
    for (int i = 0; i + 6 <= len; ++i) {
        if (stone[i] || stone[i + 5] || !bounded(i, 6)) continue;
        const int inner = stones_in(i + 1, 4);
        if (inner >= 1 && !ignored(i, 6) && OpenKindOf[inner] > kind) kind = OpenKindOf[inner];
    }
    return kind;
}

// Five or more wins (freestyle, and White under renju).
constexpr int window_rule_kind(const bool* stone, int len) { return window_kind(stone, len, false, false, false); }

// Decodes a window code into its cells; returns the length.
constexpr int decode_window(int code, bool* stone) {
    int len = 0;
    while ((code >> (len + 1)) != 0) ++len;
    for (int p = 0; p < len; ++p) stone[p] = ((code >> (len - 1 - p)) & 1) != 0;
    return len;
}

constexpr std::array<int32_t, WindowCodeCount> make_window_kind_table() {
    std::array<int32_t, WindowCodeCount> table{};
    table[0] = -1;
    for (int code = 1; code < WindowCodeCount; ++code) {
        bool stone[12] = {};
        const int len = decode_window(code, stone);
        table[code] = window_rule_kind(stone, len);
    }
    return table;
}

// The code of a window's cells from position `first` to its end, in reverse order.
constexpr int reversed_window(int code, int first) {
    bool stone[12] = {};
    const int len = decode_window(code, stone);
    int reversed = 1;
    for (int p = len - 1; p >= first; --p) reversed = (reversed << 1) | (stone[p] ? 1 : 0);
    return reversed;
}

// Turns the code of a backward walk (the point first, then outward) into the
// code of the cells behind the point in line order, the point dropped.
constexpr std::array<int32_t, BackCodeCount> make_back_half_table() {
    std::array<int32_t, BackCodeCount> table{};
    for (int code = 2; code < BackCodeCount; ++code) table[code] = reversed_window(code, 1);
    return table;
}

inline constexpr std::array<int32_t, WindowCodeCount> WindowKindTable = make_window_kind_table();

// The same kinds indexed by the code of the window read in the opposite order
// (first cell in the lowest bit), which is how the line rows yield it.
constexpr std::array<int32_t, WindowCodeCount> make_mirrored_kind_table() {
    std::array<int32_t, WindowCodeCount> table{};
    table[0] = -1;
    for (int code = 1; code < WindowCodeCount; ++code) table[code] = WindowKindTable[reversed_window(code, 0)];
    return table;
}

inline constexpr std::array<int32_t, WindowCodeCount> MirroredKindTable = make_mirrored_kind_table();

// The exact-five kind of a window as the line rows yield it (first cell in the lowest bit),
// with what lies just past its ends. The engine builds these tables only when a game is
// played by a rule that needs them.
constexpr int exact_line_window_kind(int code, bool own_before, bool own_after) {
    bool reversed[12] = {};
    const int len = decode_window(code, reversed);  // reversed[0]: the window's last cell
    bool stone[12] = {};
    for (int p = 0; p < len; ++p) stone[p] = reversed[len - 1 - p];
    return window_kind(stone, len, true, own_before, own_after);
}
inline constexpr std::array<int32_t, BackCodeCount> BackHalfTable = make_back_half_table();

}  // namespace quintet

namespace quintet {

// The kind tables as counter slots for branch-free counting: a window that
// counts for no kind goes to a spare slot past the real counters.
inline constexpr int NoKindSlot = ThreatKindCount;

constexpr std::array<uint8_t, WindowCodeCount> make_slot_table(const std::array<int32_t, WindowCodeCount>& kinds) {
    std::array<uint8_t, WindowCodeCount> table{};
    for (int code = 0; code < WindowCodeCount; ++code) {
        table[code] = static_cast<uint8_t>(kinds[code] >= 0 ? kinds[code] : NoKindSlot);
    }
    return table;
}

inline constexpr std::array<uint8_t, WindowCodeCount> WindowSlotTable = make_slot_table(WindowKindTable);
inline constexpr std::array<uint8_t, WindowCodeCount> MirroredSlotTable = make_slot_table(MirroredKindTable);

}  // namespace quintet
