// review: what the engine's searches prove about every position of a finished game.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "review_json.h"
#include "review_run.h"
#include "review_sgf.h"
#include "review_text.h"
#include "score_graph.h"
#include "tool_options.h"
#include "worker_pool.h"

namespace fs = std::filesystem;
using namespace quintet::review;

namespace {

// An empty path or "-" reads standard input to its end. For a file, false comes with the reason in
// error, and text is left alone.
bool read_input(const std::string& path, std::string& text, std::string& error) {
    if (path.empty() || path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::error_code ec;
    // On Linux a stream can open a folder without complaint and then read nothing, so a folder is
    // refused before opening. With ec the test does not throw; a path that does not exist yields
    // false here and fails at the open below.
    if (fs::is_directory(path, ec)) {
        error = "cannot read " + path + ": it is a folder";
        return false;
    }
    // Binary mode hands over the bytes as they are, without line-end conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Files are written under a temporary name and renamed once all of them are written, so that
// a failure leaves none of them half-written.
struct PendingFile {
    // The temporary file lies in the same folder as its target, so commit can rename it without
    // crossing file systems.
    fs::path path, temporary;
};

// Writes text to the temporary file and adds it to pending. On failure it removes its own file,
// while those already in pending are left for the caller to discard.
bool write_pending(const fs::path& path, const std::string& text, std::vector<PendingFile>& pending,
                   std::string& error) {
    // The process id keeps two runs with the same target apart: for process 4711, out.sgf is first
    // written as out.sgf.part-4711.
    const fs::path temporary = path.string() + ".part-" + std::to_string(::getpid());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the stream is tested after it; a full disk may not show up
    // any earlier.
    out.close();
    if (!out) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = "cannot write " + path.string();
        return false;
    }
    pending.push_back(PendingFile{path, temporary});
    return true;
}

// Errors are ignored because the caller already has a failure to report. Removing a file that is
// no longer there is not an error either.
void discard(const std::vector<PendingFile>& pending) {
    std::error_code ignored;
    for (const PendingFile& f : pending) fs::remove(f.temporary, ignored);
}

// Renames in the order of writing and stops at the first failure. Files renamed before that keep
// their final names; discard clears away the temporary ones that remain.
bool commit(const std::vector<PendingFile>& pending, std::string& error) {
    for (const PendingFile& f : pending) {
        std::error_code ec;
        fs::rename(f.temporary, f.path, ec);
        if (ec) {
            error = "cannot write " + f.path.string() + ": " + ec.message();
            discard(pending);
            return false;
        }
    }
    return true;
}

// Returns 1 so that main can report and leave in a single statement.
int fail(const std::string& why) {
    std::cerr << "review: " << why << "\n";
    return 1;
}

}  // namespace

// The steps run in a fixed order: parse, read, review, write temporary files, rename them, print.
// The review goes to standard output last, so a run that fails before then prints nothing there.
int main(int argc, char** argv) {
    CLI::App app{"", "review"};
    std::string input, out_path, svg_dir;
    int size = 15;
    ReviewOptions options;
    // Set before parsing, so it holds unless --jobs replaces it.
    options.jobs = usable_cores();
    bool json = false, every_move = false;
    quintet::tool_options::describe(
        app, "usage: review [options] [RECORD]",
        "Reviews finished games with the tools' threat solver and the engine's own search. For every position:\n"
        "whether the side to move wins by force or is lost, with the proof's line, and the engine's move and score\n"
        "at --turn-ms (its opinion, never a proof). For every move: whether it misses a proven win, lets one in, or\n"
        "is the first after which a side's win is proven; each mark says what was proven and what was only not\n"
        "found. RECORD is SGF (one or more games, setup stones included) or a move list \"x,y x,y ...\" in protocol\n"
        "coordinates. Each game is judged by its rule (--rule, else the record's RU, else freestyle): the solver\n"
        "solves under it, the engine is told it, and under renju Black's move on a forbidden point is the move\n"
        "that lost.\n"
        "Takes about (positions / jobs) x (turn-ms + the solver's time for proof-nodes, at most proof-ms), and a few\n"
        "solves more for each move that lets a win in. Exit status 0 when reviewed, 1 for a record it refuses\n"
        "(nothing is written then), 2 for bad options.");
    using quintet::tool_options::whole_number;
    app.add_option("RECORD", input, "the game record; '-' or none: standard input")->type_name("FILE");
    app.add_option("--size", size, "board size of a move list (an SGF record has its own)")
        ->check(whole_number(6, 30))
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--turn-ms", options.budgets.turn_ms, "the engine's search budget for each position")
        ->check(whole_number(1, 3600000))
        ->type_name("MS")
        ->capture_default_str();
    app.add_option("--proof-nodes", options.budgets.proof_nodes,
                   "the solver's budget for each position and each move tried as an alternative, in nodes (the marks "
                   "do not depend on the machine); what it cuts short is undecided, never a proof")
        ->check(whole_number(1, 4000000000))
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--proof-ms", options.budgets.proof_ms, "... and at most this long each")
        ->check(whole_number(1, 3600000))
        ->type_name("MS")
        ->capture_default_str();
    app.add_option("--jobs", options.jobs, "worker processes (default: the cores this process may use)")
        ->check(whole_number(1, 256))
        ->type_name("N");
    std::string rule_word;
    app.add_option("--rule", rule_word,
                   "freestyle, standard or renju: the rule of every game, in place of the record's RU (default: "
                   "the RU, else freestyle)")
        ->check(CLI::IsMember({"freestyle", "standard", "renju"}))
        ->type_name("RULE");
    app.add_flag("--json", json, "print the review as JSON instead of the summary");
    app.add_flag("--every-move", every_move, "the summary lists every move, not only the marked ones");
    app.add_option("--out", out_path, "write the games again as SGF with the review in them")->type_name("FILE");
    app.add_option("--svg", svg_dir, "write a score graph of each game: DIR/review-001.svg, ...")->type_name("DIR");
    // A status of 0 or more ends the program with that status; a negative one means carry on.
    if (const int status = quintet::tool_options::parse(app, argc, argv); status >= 0) return status;

    std::string text, error;
    if (!read_input(input, text, error)) return fail(error);
    std::vector<ReviewGame> games;
    // Stays empty without --rule, which lets read_review_input tell "not given" from freestyle
    // asked for by name.
    std::optional<quintet::Rule> rule;
    if (!rule_word.empty()) {
        quintet::Rule r = quintet::Rule::Freestyle;
        // IsMember has already refused any other word, so the outcome of this call is not looked
        // at.
        quintet::rule_from_name(rule_word, r);
        rule = r;
    }
    if (!read_review_input(text, size, games, error, rule)) return fail(error);
    std::vector<GameReview> reviews;
    if (!review_games(games, options, reviews, error)) return fail(error);

    std::vector<PendingFile> pending;
    // The annotated games are complete in memory before the file is opened; nothing appears under
    // out_path until commit.
    if (!out_path.empty() && !write_pending(out_path, annotated_sgf(games, reviews, options.budgets), pending, error)) {
        discard(pending);
        return fail(error);
    }
    if (!svg_dir.empty()) {
        std::error_code ec;
        // A folder that already exists is no error. A failure is picked up in the loop before the
        // first graph is written, and so passes through the same discard as a failed write.
        fs::create_directories(svg_dir, ec);
        for (size_t g = 0; g < games.size(); ++g) {
            char name[32];
            // Game 1 becomes review-001.svg and game 1000 review-1000.svg, as the width is a
            // minimum. Even a 20-digit number fits: 7 + 20 + 4 characters and the closing zero
            // make 32.
            std::snprintf(name, sizeof name, "review-%03zu.svg", g + 1);
            if (ec || !write_pending(fs::path(svg_dir) / name, score_graph_svg(games[g], reviews[g], options.budgets),
                                     pending, error)) {
                discard(pending);
                // ec is set when the folder failed, and otherwise error holds what write_pending
                // reported.
                return fail(ec ? "cannot make the folder " + svg_dir + ": " + ec.message() : error);
            }
        }
    }
    if (!commit(pending, error)) return fail(error);
    if (json) {
        std::cout << review_document(games, reviews, options).dump(1) << "\n";
    } else {
        std::cout << review_text(games, reviews, every_move);
    }
    return 0;
}
