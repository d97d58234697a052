// A stand-in engine for the board's tests, whose behaviour its file name picks:
//   fake-engine         plays the first empty point (x, then y), with two MESSAGE lines
//   fake-engine-silent  answers START and RESTART, never a move
//   fake-engine-thinker names the first empty point as its best move in a MESSAGE line, and
//                       never plays it (it thinks until it is ended)
//   fake-engine-error   answers every move request with ERROR
//   fake-engine-crash   exits with status 3 when asked for a move
//   fake-engine-orphan  the same, leaving a process of its own running behind it
// Every line it reads is appended to the file named by QUINTET_FAKE_ENGINE_LOG, if set.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string mode;
int size = 15;
std::vector<std::vector<bool>> taken;

void clear_board() { taken.assign(static_cast<size_t>(size), std::vector<bool>(static_cast<size_t>(size), false)); }

void place(const std::string& text) {
    int x = -1, y = -1;
    if (std::sscanf(text.c_str(), "%d,%d", &x, &y) == 2 && x >= 0 && y >= 0 && x < size && y < size)
        taken[static_cast<size_t>(x)][static_cast<size_t>(y)] = true;
}

void reply_move() {
    if (mode == "silent") return;
    if (mode == "thinker") {
        for (int x = 0; x < size; ++x)
            for (int y = 0; y < size; ++y)
                if (!taken[static_cast<size_t>(x)][static_cast<size_t>(y)]) {
                    std::cout << "MESSAGE depth 1 score 7 best " << x << "," << y << " nodes 1 ms 0 nps 1000"
                              << std::endl;
                    return;
                }
        return;
    }
    if (mode == "error") {
        std::cout << "ERROR" << std::endl;
        return;
    }
    if (mode == "orphan" && ::fork() == 0) {
        ::close(0);  // a helper that holds none of the engine's pipes
        ::close(1);
        ::sleep(60);
        std::_Exit(0);
    }
    if (mode == "crash" || mode == "orphan") std::exit(3);
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            if (!taken[static_cast<size_t>(x)][static_cast<size_t>(y)]) {
                taken[static_cast<size_t>(x)][static_cast<size_t>(y)] = true;
                std::cout << "MESSAGE depth 1 score 0 best " << x << "," << y << " nodes 1 ms 0 nps 1000\n";
                std::cout << "MESSAGE depth 2 score -5 best " << x << "," << y << " nodes 10 ms 1 nps 10000\n";
                std::cout << x << "," << y << std::endl;
                return;
            }
    std::cout << "ERROR" << std::endl;
}

}  // namespace

int main(int, char** argv) {
    const std::string name = argv[0];
    const size_t dash = name.rfind("fake-engine-");
    mode = dash == std::string::npos ? "" : name.substr(dash + 12);
    const char* log_path = std::getenv("QUINTET_FAKE_ENGINE_LOG");
    std::ofstream log;
    if (log_path != nullptr) log.open(log_path, std::ios::app);
    clear_board();
    std::string line;
    bool in_board = false;
    std::string last_code;
    while (std::getline(std::cin, line)) {
        if (log.is_open()) log << line << std::endl;
        std::istringstream words(line);
        std::string command, argument;
        words >> command >> argument;
        if (in_board) {
            if (command == "DONE") {
                in_board = false;
                if (last_code == "2") reply_move();
            } else {
                place(command);
                last_code = command.substr(command.rfind(',') + 1);
            }
        } else if (command == "START") {
            size = std::atoi(argument.c_str());
            clear_board();
            std::cout << "OK" << std::endl;
        } else if (command == "RESTART") {
            clear_board();
            std::cout << "OK" << std::endl;
        } else if (command == "BEGIN") {
            reply_move();
        } else if (command == "TURN") {
            place(argument);
            reply_move();
        } else if (command == "BOARD") {
            clear_board();
            in_board = true;
            last_code.clear();
        } else if (command == "ABOUT") {
            std::cout << "name=\"fake\", version=\"0\"" << std::endl;
        } else if (command == "END") {
            return 0;
        }
    }
    return 0;
}
