#include "protocol/memory_probe.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace quintet {

#if defined(_WIN32)

uint64_t working_set_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return static_cast<uint64_t>(counters.WorkingSetSize);
}

#else

// statm holds "size resident shared ..." in pages; resident is the second field.
// Read with plain system calls: no allocation, no stdio buffers.
uint64_t working_set_bytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    char* p = buf;
    std::strtoull(p, &p, 10);
    const uint64_t resident_pages = std::strtoull(p, nullptr, 10);
    static const long page = ::sysconf(_SC_PAGESIZE);
    return resident_pages * static_cast<uint64_t>(page > 0 ? page : 4096);
}

#endif

}  // namespace quintet
