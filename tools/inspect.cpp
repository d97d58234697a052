// Reads a board size, then verbs, and prints what the engine sees:
//   moves x,y x,y ...   reset and play the moves (colours alternate from +1)
// Each verb prints one line; see the README for the verbs and their formats.
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "position/position.h"
#include "protocol/settings.h"

using namespace quintet;

namespace {

void print_summary(const ThreatSummary& s) {
    for (int k = 0; k < ThreatKindCount; ++k) std::printf("%s%d", k == 0 ? "" : " ", static_cast<int>(s[k]));
}

bool play_moves(Position& pos, std::istringstream& args) {
    clear(pos);
    std::string word;
    while (args >> word) {
        int x = 0, y = 0;
        char sep = 0;
        std::istringstream point(word);
        if (!(point >> x >> sep >> y) || x < 0 || y < 0 || x >= settings.board_size || y >= settings.board_size ||
            pos.cells[x][y] != 0) {
            std::printf("error bad move %s\n", word.c_str());
            return false;
        }
        make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
    }
    return true;
}

}  // namespace

int main() {
    reset_settings_to_defaults();
    std::string line;
    if (!std::getline(std::cin, line)) return 1;
    const int size = std::stoi(line);
    if (size < MinBoardSize || size > MaxBoardSize) {
        std::printf("error board size %d\n", size);
        return 1;
    }
    settings.board_size = size;
    static Position pos;
    clear(pos);

    while (std::getline(std::cin, line)) {
        std::istringstream args(line);
        std::string verb;
        if (!(args >> verb)) continue;
        if (verb == "moves") {
            if (!play_moves(pos, args)) continue;
            std::printf("threats P1: ");
            print_summary(pos.threats[0]);
            std::printf(" | P2: ");
            print_summary(pos.threats[1]);
            std::printf(" | hash %016" PRIx64 " | move_count %d\n", pos.hash, pos.move_count);
        } else {
            std::printf("error unknown verb %s\n", verb.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
