#include "protocol/memory_probe.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <psapi.h>
#elif defined(__EMSCRIPTEN__)
#include <malloc.h>

#include <cstdint>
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

#elif defined(__EMSCRIPTEN__)

// The linker's mark for the end of the program's data and stack: the allocator's heap
// starts there.
extern "C" unsigned char __heap_base;

// The WebAssembly memory in use: the program's data and stack, and what the allocator
// has handed out. The memory itself only ever grows, so its size would not show the
// room that emptying the tables makes, as a resident size does.
uint64_t working_set_bytes() {
    const struct mallinfo heap = mallinfo();
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&__heap_base)) + static_cast<uint64_t>(heap.uordblks);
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
