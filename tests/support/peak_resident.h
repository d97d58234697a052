#pragma once
// The kernel's high-water mark of a process's resident size (Linux).
#include <cstdint>
#include <cstdio>
#include <string>

namespace quintet::test {

// VmHWM of /proc/<process>/status in bytes ("self" for this process); 0 when unknown.
inline uint64_t peak_resident_bytes(const std::string& process = "self") {
    const std::string path = "/proc/" + process + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return 0;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::sscanf(line, "VmHWM: %llu kB", &kib) == 1) break;
    }
    std::fclose(f);
    return kib * 1024;
}

}  // namespace quintet::test
