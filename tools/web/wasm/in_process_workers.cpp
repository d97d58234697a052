// The review's tasks in the page: a worker of WebAssembly has no processes to start, so every
// task runs here, one after another, as the native review does with --jobs 1.
#include "worker_pool.h"

namespace quintet::review {

int usable_cores() { return 1; }

bool run_in_workers(int, const std::vector<std::string>& tasks, const Work& work, std::vector<std::string>& results,
                    std::string&) {
    results.assign(tasks.size(), std::string());
    for (size_t i = 0; i < tasks.size(); ++i) results[i] = work(tasks[i]);
    return true;
}

}  // namespace quintet::review
