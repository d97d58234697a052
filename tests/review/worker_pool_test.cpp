// The worker processes: every task answered, in task order, as in one process; a worker that
// dies is an error, not a hang.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "worker_pool.h"

namespace quintet::review {
namespace {

// The answer names the process, so that a test can see the work was shared.
std::string answer(const std::string& task) { return task + " by " + std::to_string(::getpid()); }

// The default number of workers is the cores the process may use, not the machine's: under
// an affinity of one core (as taskset -c 0 gives) it is one.
TEST(WorkerPool, CountsTheCoresTheProcessMayUse) {
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = -1;
    for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
        if (CPU_ISSET(c, &saved)) first = c;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const int under_one = usable_cores();
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(under_one, 1);
    EXPECT_EQ(usable_cores(), CPU_COUNT(&saved));
}

TEST(WorkerPool, AnswersEveryTaskInOrderFromSeveralProcesses) {
    std::vector<std::string> tasks;
    for (int i = 0; i < 40; ++i)
        tasks.push_back("task " + std::to_string(i) + std::string(static_cast<size_t>(i * 50), 'x'));
    for (const int jobs : {1, 3, 64}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> results;
        std::string error;
        ASSERT_TRUE(run_in_workers(jobs, tasks, answer, results, error)) << error;
        ASSERT_EQ(results.size(), tasks.size());
        std::vector<std::string> pids;
        for (size_t i = 0; i < tasks.size(); ++i) {
            ASSERT_EQ(results[i].rfind(tasks[i] + " by ", 0), 0u) << results[i];
            pids.push_back(results[i].substr(tasks[i].size() + 4));
        }
        const bool here =
            std::all_of(pids.begin(), pids.end(), [](const std::string& p) { return p == std::to_string(::getpid()); });
        EXPECT_EQ(here, jobs == 1);
    }
}

TEST(WorkerPool, AWorkerThatDiesIsAnError) {
    const std::vector<std::string> tasks = {"a", "b", "die", "c", "d", "e"};
    const Work work = [](const std::string& task) {
        if (task == "die") std::raise(SIGKILL);
        return task;
    };
    std::vector<std::string> results;
    std::string error;
    EXPECT_FALSE(run_in_workers(2, tasks, work, results, error));
    EXPECT_NE(error.find("review worker"), std::string::npos) << error;
}

}  // namespace
}  // namespace quintet::review
