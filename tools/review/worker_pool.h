#pragma once
// Runs independent tasks in parallel processes. The engine's tables and settings are
// process-wide, so parallel searches need processes of their own: the workers are forked
// from this process (they see its memory as it was) and send each result back over a pipe.
#include <functional>
#include <string>
#include <vector>

namespace quintet::review {

// A task and its result are single lines of text (no '\n').
using Work = std::function<std::string(const std::string& task)>;

// The cores this process may run on: its CPU affinity (as taskset sets it), else every core.
int usable_cores();

// Runs `work` on every task, in `jobs` worker processes that take the next task as soon as
// they are free, or in this process when `jobs` is 1 (or there is one task). `results[i]` is
// the result of `tasks[i]`. False, with a reason, when a worker cannot be started or stops
// before it has answered.
bool run_in_workers(int jobs, const std::vector<std::string>& tasks, const Work& work,
                    std::vector<std::string>& results, std::string& error);

}  // namespace quintet::review
