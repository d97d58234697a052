/*
 * Builds positions from stone lists, move lists or game files, solves them and checks the answers.
 * Text that cannot be read is recorded as a test failure, yet a position still comes back and the
 * caller goes on with it. A result goes through JSON text and back before its proof is replayed,
 * so writer, reader and checker are tested together.
 */
#include "solver_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "position_input.h"
#include "proof_checker.h"
#include "proof_json.h"

namespace quintet::solver::test {
namespace {

// Splits at blanks, then at the comma: "7,10" gives {7, 10}. A word that is not a number makes
// std::stoi throw.
std::vector<std::pair<int, int>> points(const char* text) {
    std::vector<std::pair<int, int>> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        const size_t comma = word.find(',');
        out.emplace_back(std::stoi(word.substr(0, comma)), std::stoi(word.substr(comma + 1)));
    }
    return out;
}

}  // namespace

SolvePosition stones(int size, const char* black, const char* white, int to_move) {
    SolvePosition p;
    p.size = size;
    p.to_move = to_move;
    for (const auto& [x, y] : points(black)) p.stones.push_back(Stone{x, y, 1});
    for (const auto& [x, y] : points(white)) p.stones.push_back(Stone{x, y, -1});
    return p;
}

SolvePosition after_moves(int size, const char* moves, int at) {
    SolvePosition p;
    std::string error;
    EXPECT_TRUE(read_position(moves, size, at, p, error)) << error;
    return p;
}

SolvePosition from_game_file(const char* path, int at) {
    std::ifstream in(std::string(QUINTET_SOURCE_DIR) + "/" + path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty text, so the failure names the path.
    EXPECT_FALSE(text.empty()) << path;
    SolvePosition p;
    std::string error;
    EXPECT_TRUE(read_position(text, 15, at, p, error)) << error;
    return p;
}

SolveBudget generous_budget() {
    SolveBudget b;
    b.nodes = 50000000;
    b.ms = 600000;
    b.table_mb = 64;
    return b;
}

SolveResult solved(const SolvePosition& position, const SolveBudget& budget, Rule rule) {
    // Built at the first call and shared by all later ones, whatever their rule or budget.
    static Solver solver;
    SolveResult r;
    std::string error;
    EXPECT_TRUE(solve(solver, position, rule, budget, r, error)) << error;
    return r;
}

void expect_proof_holds(const SolvePosition& position, const SolveResult& result, Rule rule) {
    const nlohmann::json document = nlohmann::json::parse(result_json(position, rule, SolveBudget{}, result).dump());
    SolveResult back;
    std::string error;
    ASSERT_TRUE(result_from_json(document, back, error)) << error;
    EXPECT_EQ(back.verdict, result.verdict);
    EXPECT_EQ(back.plies, result.plies);
    EXPECT_EQ(back.refutations.size(), result.refutations.size());
    if (result.verdict == Verdict::Win) {
        EXPECT_EQ(proof_size(back.win), proof_size(result.win));
    }
    // An unknown verdict has no proof to replay; its round trip has been compared above.
    if (result.verdict == Verdict::Unknown) return;
    std::vector<proof_check::CheckStone> board;
    for (const Stone& s : position.stones) board.push_back(proof_check::CheckStone{s.x, s.y, s.colour});
    // The checker gets the document itself, not `back`, so its judgement does not rest on
    // result_from_json.
    const proof_check::CheckResult c = proof_check::check_result(position.size, board, position.to_move, document);
    EXPECT_TRUE(c.ok) << c.error;
}

}  // namespace quintet::solver::test
