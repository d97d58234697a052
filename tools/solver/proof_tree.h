#pragma once
// Proofs as people and programs read them: a won position as the attacker's move and, under
// it, every defence the proof answers with the attacker's answer to it, down to a five; a lost
// position as the answer to every reply that could matter.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quintet::solver {

struct Stone {
    int x = 0, y = 0;
    int colour = 1;  // +1 Black, -1 White
};

struct Defence;

// The attacker's move. kind: "five" (a leaf), "four" (one five-point), "double" (two
// five-points: an open four or two fours), "three" (a point from which one more stone makes
// two five-points), "block" (the defender's only five-point, which the attacker must take).
struct Attack {
    int x = 0, y = 0;
    const char* kind = "five";
    // Every reply the proof answers. A reply left out loses at once: to a five when the
    // attacker has a five-point after it, else to a point where the attacker makes two
    // five-points while the defender has no five-point.
    std::vector<Defence> defences;
};

// A reply and the attacker's answer to it. kind: "block" (takes a five-point, or a point that
// stops the three), "four" (a counter-four, which the attacker must answer), "any" (one
// reply shown where every reply loses alike).
struct Defence {
    int x = 0, y = 0;
    const char* kind = "block";
    Attack answer;
};

// The plies from the attacker's move to the five, the longest way the tree goes.
int proof_plies(const Attack& a);
// How many moves the tree holds.
size_t proof_size(const Attack& a);

// The main line: the attacker's moves and, at each reply, the defence that holds out longest.
struct LineMove {
    int x = 0, y = 0;
    int colour = 1;
    std::vector<std::pair<int, int>> covers;  // at a defender's move: every reply the proof answers
};
std::vector<LineMove> main_line(const Attack& a, int attacker);

}  // namespace quintet::solver
