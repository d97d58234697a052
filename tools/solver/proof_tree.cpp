/*
 * Measures a proof tree by recursion and flattens it into one line of play, using the measured
 * depth to choose which reply to follow at each step.
 */
#include "proof_tree.h"

#include <algorithm>

namespace quintet::solver {

int proof_plies(const Attack& a) {
    int longest = 0;
    for (const Defence& d : a.defences) longest = std::max(longest, 1 + proof_plies(d.answer));
    // A leaf has no defences, so it counts 1; a four, its block and the five give 1 + (1 + 1) = 3.
    return 1 + longest;
}

size_t proof_size(const Attack& a) {
    size_t n = 1;
    for (const Defence& d : a.defences) n += 1 + proof_size(d.answer);
    return n;
}

std::vector<LineMove> main_line(const Attack& root, int attacker) {
    std::vector<LineMove> line;
    const Attack* a = &root;
    for (;;) {
        line.push_back(LineMove{a->x, a->y, attacker, {}});
        if (a->defences.empty()) break;
        const Defence* longest = &a->defences.front();
        int most = -1;
        LineMove reply;
        reply.colour = -attacker;
        for (const Defence& d : a->defences) {
            reply.covers.emplace_back(d.x, d.y);
            const int plies = proof_plies(d.answer);
            // Strictly greater, so among equally long defences the first listed is followed.
            if (plies > most) {
                most = plies;
                longest = &d;
            }
        }
        reply.x = longest->x;
        reply.y = longest->y;
        // The reply the line goes on with comes first among those covered.
        std::stable_partition(reply.covers.begin(), reply.covers.end(),
                              [&](const std::pair<int, int>& p) { return p.first == reply.x && p.second == reply.y; });
        line.push_back(reply);
        // Steps down by pointer into the caller's tree; the line ends at an attack without
        // defences.
        a = &longest->answer;
    }
    return line;
}

}  // namespace quintet::solver
