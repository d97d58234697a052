// A stand-in engine for the match runner's tests: it speaks the protocol, keeps the board,
// and plays in one of two ways, or breaks a rule on purpose, as its options say:
//   --play greedy|random  greedy (default): five if it can, else stop the opponent's five,
//                         else the point that makes its longest line, ties broken by a hash
//                         of the position and --seed, so the same position gets the same
//                         move; random: any empty point, by the same hash
//   --seed S              mixed into the hash
//   --prefer x,y/x,y/...  at each move the first of these points that is empty, before the
//                         way of --play: a position set up by the test, then the move on it
//   --chatty              MESSAGE and DEBUG lines at start-up and before every move, and a
//                         line on standard error at start-up, at every move and (with no
//                         newline) at END
//   --start error|exit|hang|abort  answer START with ERROR, exit 3, hang, or abort
//   --error-at N          answer the N-th move request with ERROR
//   --crash-at N          abort at the N-th move request
//   --hang-at N           stop answering at the N-th move request
//   --delay-ms T          wait T ms before each move
//   --spawn               start a `sleep` in its process group that outlives it unless killed
//   --pid-dir DIR         write its pid (and the sleep's) as files into DIR
//   --needs FILE          answer START with ERROR unless FILE can be read from its working folder
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Settings {
    std::string play = "greedy";
    uint64_t seed = 0;
    bool chatty = false;
    std::string start;
    int error_at = 0, crash_at = 0, hang_at = 0;
    int delay_ms = 0;
    bool spawn = false;
    std::string pid_dir, needs;
    std::vector<std::pair<int, int>> prefer;
};

int size = 15;
std::vector<int> cells;  // 0 empty, 1 this engine's stones, 2 the opponent's

int& cell(int x, int y) { return cells[static_cast<size_t>(x * size + y)]; }
bool on_board(int x, int y) { return x >= 0 && y >= 0 && x < size && y < size; }

// The longest line of `colour` through (x, y) if a stone of it stood there.
int line_through(int x, int y, int colour) {
    static const int directions[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    int longest = 0;
    for (const auto& d : directions) {
        int n = 1;
        for (int s = -1; s <= 1; s += 2)
            for (int k = 1;
                 on_board(x + s * k * d[0], y + s * k * d[1]) && cell(x + s * k * d[0], y + s * k * d[1]) == colour;
                 ++k)
                ++n;
        longest = std::max(longest, n);
    }
    return longest;
}

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

uint64_t position_hash(uint64_t seed) {
    uint64_t h = mix(seed + 0x9e3779b97f4a7c15ULL);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != 0) h = mix(h ^ (i * 3 + static_cast<uint64_t>(cells[i])));
    return h;
}

// "x,y/x,y/...".
std::vector<std::pair<int, int>> read_points(const std::string& text) {
    std::vector<std::pair<int, int>> points;
    std::istringstream in(text);
    for (std::string point; std::getline(in, point, '/');) {
        int x = -1, y = -1;
        char comma = 0;
        std::istringstream(point) >> x >> comma >> y;
        points.emplace_back(x, y);
    }
    return points;
}

// The move for this engine (colour 1) on the current board.
std::pair<int, int> choose(const Settings& s) {
    for (const auto& [x, y] : s.prefer)
        if (on_board(x, y) && cell(x, y) == 0) return {x, y};
    const uint64_t h = position_hash(s.seed);
    int best_x = -1, best_y = -1;
    int64_t best = -1;
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            if (cell(x, y) != 0) continue;
            const uint64_t tie = mix(h ^ static_cast<uint64_t>(x * 64 + y)) % 1000;
            int64_t value = static_cast<int64_t>(tie);
            if (s.play == "greedy") {
                const int own = line_through(x, y, 1), theirs = line_through(x, y, 2);
                const int64_t rank = own >= 5 ? 100 : theirs >= 5 ? 90 : theirs >= 4 ? 80 : own;
                value += 1000 * rank;
            }
            if (value > best) {
                best = value;
                best_x = x;
                best_y = y;
            }
        }
    }
    return {best_x, best_y};
}

void say(const std::string& line) { std::cout << line << std::endl; }

void hang() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void write_pid(const Settings& s, pid_t pid) {
    if (!s.pid_dir.empty()) std::ofstream(s.pid_dir + "/" + std::to_string(pid)) << pid << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--play") s.play = next();
        else if (a == "--seed") s.seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--chatty") s.chatty = true;
        else if (a == "--start") s.start = next();
        else if (a == "--error-at") s.error_at = std::atoi(next().c_str());
        else if (a == "--crash-at") s.crash_at = std::atoi(next().c_str());
        else if (a == "--hang-at") s.hang_at = std::atoi(next().c_str());
        else if (a == "--delay-ms") s.delay_ms = std::atoi(next().c_str());
        else if (a == "--spawn") s.spawn = true;
        else if (a == "--pid-dir") s.pid_dir = next();
        else if (a == "--needs") s.needs = next();
        else if (a == "--prefer") s.prefer = read_points(next());
        else return 2;
    }
    write_pid(s, getpid());
    if (s.spawn) {
        const pid_t sleeper = fork();
        if (sleeper == 0) {
            // Not on the engine's pipes: the runner sees the engine's own end of them.
            const int null = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
            execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
            _exit(127);
        }
        write_pid(s, sleeper);
    }
    if (s.chatty) {
        say("MESSAGE stand-in engine here");
        say("DEBUG reading the protocol");
        std::cerr << "stand-in starting" << std::endl;
    }
    cells.assign(static_cast<size_t>(size * size), 0);
    int requests = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        bool move = false;
        if (command == "START") {
            words >> size;
            cells.assign(static_cast<size_t>(size * size), 0);
            if (s.start == "error") say("ERROR this stand-in does not start");
            if (s.start == "exit") return 3;
            if (s.start == "hang") hang();
            if (s.start == "abort") std::abort();
            if (!s.needs.empty() && !std::ifstream(s.needs)) say("ERROR " + s.needs + " is not in my folder");
            else if (s.start.empty()) say("OK");
        } else if (command == "ABOUT") {
            say("name=\"stand-in\", version=\"" + s.play + "\", author=\"the tests\"");
        } else if (command == "BEGIN") {
            move = true;
        } else if (command == "TURN") {
            int x = 0, y = 0;
            char comma = 0;
            words >> x >> comma >> y;
            if (on_board(x, y)) cell(x, y) = 2;
            move = true;
        } else if (command == "BOARD") {
            cells.assign(static_cast<size_t>(size * size), 0);
            while (std::getline(std::cin, line) && line.rfind("DONE", 0) != 0) {
                int x = 0, y = 0, c = 0;
                char comma = 0;
                std::istringstream stone(line);
                if (stone >> x >> comma >> y >> comma >> c && on_board(x, y)) cell(x, y) = c;
            }
            move = true;
        } else if (command == "END") {
            // A last line with no end: the runner still passes it on.
            if (s.chatty) std::cerr << "stand-in ending" << std::flush;
            return 0;
        }
        if (!move) continue;
        ++requests;
        if (s.chatty) {
            say("MESSAGE thinking about move " + std::to_string(requests));
            say("DEBUG board read");
            std::cerr << "stand-in at move " << requests << std::endl;
        }
        if (requests == s.crash_at) std::abort();
        if (requests == s.hang_at) hang();
        if (requests == s.error_at) {
            say("ERROR no move from me");
            continue;
        }
        if (s.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.delay_ms));
        const auto [x, y] = choose(s);
        cell(x, y) = 1;
        say(std::to_string(x) + "," + std::to_string(y));
    }
    return 0;
}
