/*
 * Makes random openings that look even: it draws stones near the centre, drops repeats and decided
 * positions, and keeps those without a forced win whose score is close to zero. A second function
 * writes the kept ones as text, headed by the command that made them. The searches work on
 * process-wide settings and tables and on one static position, so two runs must not overlap in a
 * process. The settings have to be in place before the first stone is played, and each search
 * resets its own state first.
 */
#include "balanced_openings.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <set>

#include "position/position.h"
#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "search/alpha_beta.h"
#include "search/search_tables.h"
#include "search/weights.h"
#include "stop_signal.h"
#include "threats/threat_search.h"
#include "tool_support.h"

namespace quintet::selfplay {
namespace {

using match::Point;

// Every search starts as in a fresh engine, with a clock that never binds: a score depends
// on the stones and the depth only.
void fresh_search() {
    start_fresh_search();
    set_turn_timeout(600170);
    restore_search_params();
    settings.time_left_ms = 1000000000;
    // An abort left over from an earlier search must not carry over into this one.
    SearchAborted = false;
}

// The best root score for the side to move, each root move searched `depth` plies below it.
int32_t root_score(Position& pos, int depth) {
    fresh_search();
    const MoveList roots = root_candidates(pos);
    // With no root moves the result stays at `LossScore`.
    int32_t best = LossScore;
    for (const ScoredMove& root : roots) {
        make_move(pos, root.move.x, root.move.y);
        // The child is scored for the opponent, so bounds and result change sign. With a best of
        // 40 the child's upper bound is -40; a child value of -55 makes 55 the new best, while a
        // move that cannot beat 40 is cut off early.
        best = std::max(best, -alpha_beta(pos, LossScore, -best, depth));
        undo_move(pos);
        // Nothing beats a win. The move is taken back before leaving, so the caller gets its
        // position unchanged.
        if (best == WinScore) break;
    }
    return best;
}

bool forced_win(Position& pos, bool side_to_move) {
    fresh_search();
    return threat_search(pos, side_to_move);
}

// The opening the same under the board's eight turns and reflections: the smallest of the
// eight images, each colour's offsets sorted.
std::string symmetry_key(const std::vector<std::array<int, 2>>& offsets) {
    std::string best;
    // The three bits of `t` mirror x, mirror y and swap the axes, which gives the eight
    // symmetries. Stones 1,0 and 0,1 have the key "-1,0 | 0,-1 | ", and so has each of their
    // images. The order is that of the text, not of the numbers; it only has to be the same each
    // time.
    for (int t = 0; t < 8; ++t) {
        std::vector<std::array<int, 2>> colours[2];
        for (size_t i = 0; i < offsets.size(); ++i) {
            int x = offsets[i][0], y = offsets[i][1];
            if (t & 1) x = -x;
            if (t & 2) y = -y;
            if (t & 4) std::swap(x, y);
            // Even places are the first player's. Sorting within a colour makes openings equal
            // when the same stones were played in another order.
            colours[i % 2].push_back({x, y});
        }
        std::string key;
        for (auto& stones : colours) {
            std::sort(stones.begin(), stones.end());
            for (const auto& s : stones) key += std::to_string(s[0]) + "," + std::to_string(s[1]) + " ";
            key += "| ";
        }
        if (best.empty() || key < best) best = key;
    }
    return best;
}

}  // namespace

// Returns fewer than asked for when the draws run out or a stop is requested; the settings stay
// changed afterwards.
std::vector<MadeOpening> make_openings(int size, Rule rule, const OpeningsRequest& request, uint64_t seed,
                                       std::ostream& progress) {
    reset_settings_to_defaults();
    settings.board_size = size;
    // Before the first stone: the position reads its lines by the rule as they are made.
    settings.rule = rule;
    const int centre = size / 2;
    // A spread of 2 gives the 25 points around the centre. The caller must ask for no more stones
    // than this square has points, and for a spread that keeps it on the board.
    std::vector<std::array<int, 2>> region;
    for (int dx = -request.spread; dx <= request.spread; ++dx)
        for (int dy = -request.spread; dy <= request.spread; ++dy) region.push_back({dx, dy});

    // Both halves of the seed count. Depth, bound and count are left out, so changing them judges
    // the same sequence of draws, and a larger count just goes further along it.
    std::seed_seq seeds{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                        static_cast<uint32_t>(request.stones), static_cast<uint32_t>(request.spread)};
    std::mt19937_64 random(seeds);
    std::vector<MadeOpening> kept;
    std::set<std::string> seen;
    static Position pos;
    // Ends the loop when the conditions are too strict to be met: 50 openings get at most 50000
    // draws, repeats included.
    const int64_t draws = 1000 * static_cast<int64_t>(request.count);
    int64_t tried = 0;
    for (; tried < draws && static_cast<int>(kept.size()) < request.count && !stop_requested(); ++tried) {
        if (tried % 10 == 0)
            progress << "make-openings: " << kept.size() << " of " << request.count << " kept, " << tried << " tried\n"
                     << std::flush;
        // The first stones of a shuffled region, with the plain modulo, so that the draws are
        // the same with every standard library.
        std::vector<std::array<int, 2>> pool = region;
        // Only the first places are shuffled, each swapped with itself or a later one: of 25
        // points the first stone picks among 25, the second among 24. No point is drawn twice.
        for (int i = 0; i < request.stones; ++i)
            std::swap(pool[static_cast<size_t>(i)],
                      pool[static_cast<size_t>(i) + static_cast<size_t>(random() % (pool.size() - i))]);
        pool.resize(static_cast<size_t>(request.stones));
        // The key is stored before the opening is judged, so the image of a rejected one is not
        // searched again either.
        if (!seen.insert(symmetry_key(pool)).second) continue;

        // The referee's judgement of each stone, as a game under the rule would have it.
        match::MatchBoard board = match::empty_board(size);
        MadeOpening opening;
        bool decided = false;
        clear(pos);
        for (const auto& [dx, dy] : pool) {
            const Point p{centre + dx, centre + dy};
            const match::Verdict verdict = match::play_refereed(board, rule, p);
            // One stone that wins or is forbidden spoils the opening, whatever follows it.
            decided = decided || verdict.forbidden != Forbidden::None || !verdict.line.empty();
            opening.stones.push_back(p);
            make_move(pos, static_cast<int8_t>(p.x), static_cast<int8_t>(p.y));
        }
        // Cheapest test first: the searches do not run on a game already over.
        if (decided || forced_win(pos, true) || forced_win(pos, false)) continue;
        // Scores tend to swing with the side that moves last, so an even and an odd depth are
        // averaged: 80 and -20 give 30.
        const int32_t a = root_score(pos, request.depth), b = root_score(pos, request.depth + 1);
        // Has to come before the mean, where a win at one depth and a loss at the other could
        // cancel out and look even.
        if (a == WinScore || a == LossScore || b == WinScore || b == LossScore) continue;
        opening.score = static_cast<int>((static_cast<int64_t>(a) + b) / 2);
        // A score of exactly the bound, on either side, is still kept.
        if (std::abs(opening.score) > request.bound) continue;
        kept.push_back(opening);
    }
    progress << "make-openings: " << kept.size() << " of " << request.count << " kept, " << tried << " tried\n"
             << std::flush;
    return kept;
}

std::string openings_file(int size, Rule rule, const OpeningsRequest& request, uint64_t seed,
                          const std::vector<MadeOpening>& openings) {
    // Must be the centre the stones were placed around, so `size` has to be the one given to
    // `make_openings`. On a 15 board it is 7, and the point 9,6 is written as "2,-1".
    const int centre = size / 2;
    // Freestyle and size 15 are left unsaid in the command, so only other choices add their
    // options.
    const bool freestyle = rule == Rule::Freestyle;
    std::string text =
        "# Openings for " + std::string(freestyle ? "" : std::string(rule_name(rule)) + " on ") + "the " +
        std::to_string(size) + "x" + std::to_string(size) + " board, made by selfplay --make-openings " +
        std::to_string(request.count) + (freestyle ? "" : " --rule " + std::string(rule_name(rule))) +
        " --opening-stones " + std::to_string(request.stones) + " --opening-spread " + std::to_string(request.spread) +
        " --opening-depth " + std::to_string(request.depth) + " --opening-bound " + std::to_string(request.bound) +
        " --seed " + std::to_string(seed) + (size == 15 ? "" : " --size " + std::to_string(size)) + ".\n";
    text += "# One opening a line: offsets dx,dy from the centre (" + std::to_string(centre) + "," +
            std::to_string(centre) + "), the first player's stone first, colours alternating.\n";
    text += "# In each the threat search finds no forced win for either side, and the search scores the side\n";
    text += "# to move within " + std::to_string(request.bound) + " (the mean of depths " +
            std::to_string(request.depth) + " and " + std::to_string(request.depth + 1) + ")" +
            (freestyle ? "" : ", both under " + std::string(rule_name(rule)) + "; no stone wins or is forbidden") +
            ".\n";
    // Tells a reader that the shorter list is not a damaged file.
    if (static_cast<int>(openings.size()) < request.count)
        text += "# " + std::to_string(openings.size()) + " of the " + std::to_string(request.count) +
                " asked for: the search stopped before it found more.\n";
    for (const MadeOpening& opening : openings) {
        std::string line;
        for (const Point p : opening.stones) {
            if (!line.empty()) line += ", ";
            line += std::to_string(p.x - centre) + "," + std::to_string(p.y - centre);
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace quintet::selfplay
