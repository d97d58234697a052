#pragma once
// What the tests read of the process table: whether a process still runs, and this
// process's running children. For Linux (/proc).
#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

namespace quintet::test {

// Not running: no such process, or a zombie that is not ours to reap (or not reaped yet).
inline bool process_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() &&
           (text[name_end + 2] == 'Z' || text[name_end + 2] == 'X');
}

// The running children of this process, of all its threads.
inline std::vector<pid_t> child_pids() {
    std::vector<pid_t> pids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return pids;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + entry->d_name + "/children");
        pid_t pid;
        while (children >> pid)
            if (!process_gone(pid)) pids.push_back(pid);
    }
    ::closedir(tasks);
    return pids;
}

}  // namespace quintet::test
