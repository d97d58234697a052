/*
 * A POST checks the position and budget, records a job under a random id and starts a thread that
 * runs the solver as a child process; a GET looks the job up by that id. The jobs sit in one
 * table, whose mutex guards the table, the running count, the stopping flag and each job's
 * outcome. A job's thread takes the mutex only to look at the flag and to store its outcome, not
 * while it waits on the child. No timer drops old results: they go when a later request arrives.
 */
#include "solve_request.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "child_process.h"
#include "solve_message.h"

namespace quintet::board {
namespace {

constexpr auto Slice = std::chrono::milliseconds(100);  // how often a solve looks at `stopping`
constexpr int SlackMs = 5000;                           // past its budget before a solve is given up
constexpr size_t MaxResultBytes = 16 * 1024 * 1024;     // a proof larger than this is not kept

enum class SolveState { Running, Done, Failed };

struct SolveJob {
    SolveState state = SolveState::Running;
    std::string result;  // when done: the solver's document
    std::string error;   // when failed, in words
    std::chrono::steady_clock::time_point done_at;
    std::thread runner;
};

// `running` counts the jobs whose threads have not yet stored an outcome: start_solve raises it
// and run_solve lowers it, both under the mutex.
struct SolveJobs {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<SolveJob>> jobs;
    size_t running = 0;
    bool stopping = false;

    ~SolveJobs() { stop(); }

    void stop() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            for (auto& [id, job] : jobs)
                if (job->runner.joinable()) threads.push_back(std::move(job->runner));
        }
        // The joins happen with the mutex free, because each runner locks it to see `stopping` and
        // again to store its outcome; joining under the lock would deadlock.
        for (std::thread& t : threads) t.join();
        std::lock_guard lock(mutex);
        // The threads taken above are joined by now, so destroying their jobs is allowed: a
        // std::thread destroyed while joinable ends the program. Clearing `stopping` lets solves
        // be started again afterwards.
        jobs.clear();
        running = 0;
        stopping = false;
    }
};

SolveJobs& all_jobs() {
    static SolveJobs jobs;
    return jobs;
}

std::string executable_folder() {
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the returned length; on
    // failure the current folder is used.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string p(path, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

std::string found_solver() {
    // The first executable match wins, tools/solve before solve; with neither, the empty path
    // makes start_solve answer 404.
    for (const char* name : {"/tools/solve", "/solve"}) {
        const std::string path = executable_folder() + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

std::string new_solve_id() {
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex guard;
    std::lock_guard lock(guard);
    char id[17];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(random()));
    return id;
}

// Drops the results past their time, and the oldest finished ones past the cap; with the lock.
void tidy(SolveJobs& all, const SolveSettings& settings) {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = all.jobs.begin(); it != all.jobs.end();) {
        SolveJob& job = *it->second;
        const bool old =
            job.state != SolveState::Running && now - job.done_at > std::chrono::milliseconds(settings.keep_ms);
        if (old) {
            // Done: its thread has only to return (it set the state last, under the lock).
            if (job.runner.joinable()) job.runner.join();
            it = all.jobs.erase(it);
        } else {
            ++it;
        }
    }
    // Running jobs count towards the size but are not dropped: with max_kept 16 and 17 entries,
    // the finished one with the earliest done_at goes, and if all are running the loop ends with
    // the table over the cap.
    while (all.jobs.size() > settings.max_kept) {
        auto oldest = all.jobs.end();
        for (auto it = all.jobs.begin(); it != all.jobs.end(); ++it)
            if (it->second->state != SolveState::Running &&
                (oldest == all.jobs.end() || it->second->done_at < oldest->second->done_at))
                oldest = it;
        if (oldest == all.jobs.end()) break;
        if (oldest->second->runner.joinable()) oldest->second->runner.join();
        all.jobs.erase(oldest);
    }
}

void run_solve(std::shared_ptr<SolveJob> job, std::vector<std::string> argv, std::string position, int budget_ms) {
    SolveJobs& all = all_jobs();
    ChildProcess child;
    std::string error, result;
    // One deadline covers both writing the position and reading the answer: a budget of 5000 ms
    // gives 10 seconds in all.
    const auto give_up = ChildClock::now() + std::chrono::milliseconds(budget_ms + SlackMs);
    const auto stopping = [&] {
        std::lock_guard lock(all.mutex);
        return all.stopping;
    };
    if (!start_child(child, argv, ChildOptions{}, error)) {
        error = "the solver cannot be started: " + error;
    } else {
        const bool taken = write_to_child(child, position, give_up);
        close_child_input(child);
        bool finished = false;
        // Each read is given at most one 100 ms slice, so that `stopping` is looked at between
        // slices; the last slice is cut off at give_up.
        while (!finished && ChildClock::now() < give_up && !stopping())
            finished = read_child_to_end(child, std::min(give_up, ChildClock::now() + Slice));
        // The order of the checks picks the most telling reason: a solver that exits early with a
        // message may leave its input unread, so its exit status is looked at before `taken`.
        const ChildExit& end = child.exit_status;
        if (!finished) {
            error = stopping() ? "the board is stopping" : "the solver took longer than its budget";
        } else if (!wait_for_child(child, ChildClock::now() + std::chrono::seconds(5)) || !end.exited) {
            error = "the solver failed";
        } else if (end.code != 0) {
            // Only the first line of the error output is kept, at most 300 characters, and the
            // program's own "solve: " prefix (7 characters) is cut off below.
            error = child.err_text.empty() ? "the solver failed with status " + std::to_string(end.code)
                                           : child.err_text.substr(0, child.err_text.find('\n')).substr(0, 300);
            if (error.rfind("solve: ", 0) == 0) error = error.substr(7);
        } else if (!taken) {
            error = "the solver did not take the position";
        } else if (child.out_buffer.size() > MaxResultBytes) {
            error = "the proof is too large to send";
        } else if (json out = json::parse(child.out_buffer, nullptr, false); out.is_discarded()) {
            error = "the solver's answer is not JSON";
        } else {
            // Text that parses as JSON cannot be empty, and the state set below relies on that: an
            // empty result means failure.
            result = child.out_buffer;
        }
    }
    kill_child(child);
    // Count, state and texts change under one lock, so a request sees either a running job or its
    // full outcome.
    std::lock_guard lock(all.mutex);
    --all.running;
    job->state = result.empty() ? SolveState::Failed : SolveState::Done;
    job->result = std::move(result);
    job->error = std::move(error);
    job->done_at = std::chrono::steady_clock::now();
}

json job_json(const std::string& id, const SolveJob& job) {
    // Indexed by SolveState's value, so the names must keep the order of the enum.
    static const char* const states[] = {"running", "done", "failed"};
    json j{{"id", id}, {"state", states[static_cast<int>(job.state)]}};
    if (job.state == SolveState::Failed) j["error"] = job.error;
    return j;
}

HttpReply start_solve(const json& body) {
    SolveSettings& settings = solve_settings();
    if (settings.path.empty()) return error(404, "this board has no solver");
    solver::SolveMessage m;
    const solver::SolveMessageLimits limits{settings.max_nodes, settings.max_ms, settings.default_nodes,
                                            settings.default_ms};
    if (std::string bad = solver::read_solve_message(body, limits, m); !bad.empty()) return error(400, bad);
    SolveJobs& all = all_jobs();
    std::lock_guard lock(all.mutex);
    // stop() joins the runners it has taken with the lock released: a job started meanwhile
    // would be dropped with its thread still running.
    if (all.stopping) return error(503, "the board is stopping");
    tidy(all, settings);
    if (all.running >= settings.max_running)
        return error(503, std::to_string(settings.max_running) + " solves are running: try again in a moment");
    const std::string id = new_solve_id();
    auto job = std::make_shared<SolveJob>();
    all.jobs[id] = job;
    ++all.running;
    const std::vector<std::string> argv{settings.path,
                                        "--json",
                                        "--size",
                                        std::to_string(m.size),
                                        "--rule",
                                        m.rule,
                                        "--nodes",
                                        std::to_string(m.nodes),
                                        "--ms",
                                        std::to_string(m.ms),
                                        "-"};
    // The lock is still held when the thread starts, so the runner cannot store its outcome before
    // `runner` is assigned, and the 202 below reads the job as running.
    job->runner = std::thread(run_solve, job, argv, solver::move_list(m) + "\n", m.ms);
    return json_reply(202, job_json(id, *job));
}

HttpReply solve_reply(const std::string& id) {
    SolveJobs& all = all_jobs();
    std::lock_guard lock(all.mutex);
    tidy(all, solve_settings());
    const auto it = all.jobs.find(id);
    if (it == all.jobs.end())
        return error(404, "there is no solve " + id.substr(0, 40) + " (its result may have been dropped)");
    const SolveJob& job = *it->second;
    if (job.state != SolveState::Done) return json_reply(200, job_json(id, job));
    HttpReply reply;
    // Both parts go in without escaping: the id matched a key made of hex digits, and the result
    // was parsed as JSON before it was kept.
    reply.body = "{\"id\":\"" + id + "\",\"state\":\"done\",\"result\":" + job.result + "}";
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

}  // namespace

SolveSettings& solve_settings() {
    static SolveSettings settings = [] {
        SolveSettings s;
        s.path = found_solver();
        return s;
    }();
    return settings;
}

HttpReply solve_request(const HttpRequest& request, const std::vector<std::string>& parts, const json& body) {
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    const auto wrong_method = [&](const char* allowed) {
        HttpReply reply = error(405, std::string("use ") + allowed + " for " + request.path.substr(0, 100));
        reply.headers.emplace_back("Allow", allowed);
        return reply;
    };
    // POST /api/solve has two parts and GET /api/solve/0123456789abcdef three; any other number is
    // a 404.
    if (parts.size() == 2) return post ? start_solve(body) : wrong_method("POST");
    if (parts.size() == 3) return get ? solve_reply(parts[2]) : wrong_method("GET");
    return error(404, "there is no page " + request.path.substr(0, 100));
}

void stop_solves() { all_jobs().stop(); }

}  // namespace quintet::board
