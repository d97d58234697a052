#pragma once
#include <cstdint>

namespace quintet {

inline constexpr uint64_t MiB = uint64_t{1} << 20;

// 300 MiB: the working set at which the search tables are emptied, unless the
// manager's INFO max_memory asks for less. A test build may lower it (never the
// engine) to watch the tables being emptied.
#ifdef QUINTET_WORKING_SET_LIMIT
inline constexpr uint64_t WorkingSetLimit = QUINTET_WORKING_SET_LIMIT;
#else
inline constexpr uint64_t WorkingSetLimit = 300 * MiB;
#endif

// Of a manager's memory limit, this much is left to the rest of the process
// (program, stacks, buffers), and the tables always get at least the floor.
inline constexpr uint64_t MemoryReserve = 16 * MiB;
inline constexpr uint64_t MinWorkingSetLimit = 32 * MiB;
static_assert(MinWorkingSetLimit <= WorkingSetLimit);

// The working-set limit for INFO max_memory n (bytes): 0, the protocol's "no
// limit", and negative values give WorkingSetLimit; otherwise n less the
// reserve, but no more than WorkingSetLimit and no less than the floor.
constexpr uint64_t limit_for_max_memory(int64_t n) {
    if (n <= 0) return WorkingSetLimit;
    const uint64_t bytes = static_cast<uint64_t>(n);
    if (bytes <= MemoryReserve + MinWorkingSetLimit) return MinWorkingSetLimit;
    const uint64_t limit = bytes - MemoryReserve;
    return limit < WorkingSetLimit ? limit : WorkingSetLimit;
}

}  // namespace quintet
