/*
 * Runs an outside review tool on a game's moves in a background thread and keeps a shortened JSON
 * answer for the page. start_review checks the request, claims one of a limited number of slots,
 * marks the review Running and starts run_review, which feeds the record to the child process,
 * reads its answer and passes it through page_review. The request thread and the review thread
 * meet in game.review under the game's mutex, and a serial tells an old thread that a newer review
 * has replaced its own. review_reply then hands out the stored text.
 */
#include "game_review.h"

#include <thread>

#include "child_process.h"
#include "game_actions.h"
#include "sgf.h"

namespace quintet::board {
namespace {

constexpr auto Slice = std::chrono::milliseconds(100);  // how often a review looks at `stopping`

// Gives null for anything without both coordinates, so that a missing point reaches the page as
// null: {"x":7,"y":3} becomes [7,3].
json point_json(const json& p) {
    if (!p.is_object() || !p.contains("x") || !p.contains("y")) return nullptr;
    return json::array({p["x"], p["y"]});
}

// Runs the review tool on `record` and leaves what it found in game.review, unless a newer
// review has begun or the game has ended meanwhile.
void run_review(const BoardConfig& config, Registry& registry, const std::shared_ptr<Game>& game,
                const std::string& record, uint64_t serial) {
    std::string error;
    std::optional<json> document;
    ChildProcess child;
    const std::vector<std::string> argv{config.review_path,
                                        "--json",
                                        "--jobs",
                                        std::to_string(config.review_jobs),
                                        "--turn-ms",
                                        std::to_string(config.review_turn_ms),
                                        "--proof-ms",
                                        std::to_string(config.review_proof_ms),
                                        "-"};
    // One deadline covers writing the record and reading the answer together; the wait for the
    // exit status has its own five seconds on top.
    const auto give_up = ChildClock::now() + std::chrono::milliseconds(config.review_deadline_ms);
    // Takes the game's mutex, so it must not be called where that is already held.
    const auto stopping = [&] {
        std::lock_guard lock(game->mutex);
        return game->stopping;
    };
    bool finished = false;
    if (!start_child(child, argv, ChildOptions{}, error)) {
        error = "the review tool cannot be started: " + error;
    } else {
        // A tool that stops taking the record has ended: its status says why.
        const bool taken = write_to_child(child, record, give_up);
        // The end of its input tells the tool that the record is complete; a tool reading to the
        // end would otherwise wait on.
        close_child_input(child);
        // Reads in short slices, because one read up to the deadline would not notice that the
        // game is stopping, and whoever joins this thread would wait as long.
        while (!finished && ChildClock::now() < give_up && !stopping())
            finished = read_child_to_end(child, std::min(give_up, ChildClock::now() + Slice));
        // A reference and not a copy: the status is looked at below only after wait_for_child has
        // run.
        const ChildExit& end = child.exit_status;
        if (!finished)
            error = stopping() ? "the game ended"
                               : "the review took over " + std::to_string(config.review_deadline_ms / 1000) + " s";
        else if (!wait_for_child(child, ChildClock::now() + std::chrono::seconds(5)) || !end.exited)
            error = "the review tool failed";
        else if (end.code != 0 && !child.err_text.empty())
            error = child.err_text.substr(0, child.err_text.find('\n')).substr(0, 300);
        else if (end.code != 0) error = "the review tool failed with status " + std::to_string(end.code);
        else if (!taken) error = "the review tool did not take the game record";
        else if (json out = json::parse(child.out_buffer, nullptr, false); out.is_discarded())
            error = "the review tool's answer is not JSON";
        else document = page_review(out, error);
    }
    // Reached on every path, so a tool that overran its time or outlived the game does not stay
    // behind.
    kill_child(child);

    // Gives back the slot start_review claimed, before the early return below can skip it. The
    // counter is atomic, so no registry lock is needed.
    --registry.reviews_running;
    std::lock_guard lock(game->mutex);
    // If review 4 was dropped and review 5 begun meanwhile, the thread of 4 finds serial 5 here
    // and leaves the new review's state alone.
    if (game->review.serial != serial) return;
    if (!review_holds(*game)) {
        drop_review(*game);  // the game was cut while it ran
    } else if (document) {
        game->review.state = ReviewState::Done;
        (*document)["serial"] = serial;
        // Kept as text, so that review_reply can send it without building it again.
        game->review.document = document->dump();
    } else {
        game->review.state = ReviewState::Failed;
        game->review.error = error.empty() ? "the review failed" : error;
    }
    // Only version grows, not play_version: a finished review is news for the page but must not
    // make a move sent from the earlier view stale.
    ++game->version;
}

}  // namespace

// Fields the tool left out become null, false or empty, so the page finds the same keys in each
// position. What makes the answer unusable is a games list without exactly one object, or counts
// that do not fit.
std::optional<json> page_review(const json& document, std::string& error) {
    const auto games = document.find("games");
    if (!document.is_object() || games == document.end() || !games->is_array() || games->size() != 1 ||
        !(*games)[0].is_object()) {
        error = "the review tool did not review one game";
        return std::nullopt;
    }
    const json& game = (*games)[0];
    json positions = json::array();
    for (const json& p : game.value("positions", json::array()))
        positions.push_back(json{{"winner", p.value("proven_winner", json())},
                                 {"black", p.value("black_score", json())},
                                 {"engine_winner", p.value("engine_winner", json())}});
    json moves = json::array();
    for (const json& m : game.value("moves", json::array())) {
        json move{{"marks", m.value("marks", json::array())},
                  {"mistake", m.value("mistake", false)},
                  {"engine", point_json(m.value("engine_move", json()))},
                  {"engine_score", m.value("engine_score", json())},
                  {"played_score", m.value("played_score", json())},
                  {"says", m.value("says", json::array())}};
        // Only a marked move carries its line, alternative and refutation; for the others these
        // keys are absent, which keeps the document small.
        if (!move["marks"].empty()) {
            json line = json::array();
            for (const json& step : m.value("line", json::array())) {
                json p = point_json(step);
                // Must come before the push_back: appending to a JSON null turns it into an array,
                // which would leave a step with a colour and no coordinates.
                if (p.is_null()) continue;
                p.push_back(step.value("colour", ""));
                line.push_back(p);  // [x, y, "B" or "W"]
            }
            move["line"] = line;
            move["alternative"] = point_json(m.value("alternative", json()));
            move["refutation"] = point_json(m.value("refutation", json()));
        }
        moves.push_back(move);
    }
    // There is a position before the first move and one after each move, so 9 moves need 10
    // positions.
    if (positions.size() != moves.size() + 1) {
        error = "the review tool's answer does not match the game";
        return std::nullopt;
    }
    return json{{"moves", moves.size()}, {"positions", positions}, {"per_move", moves}};
}

HttpReply start_review(Registry& registry, const std::shared_ptr<Game>& game, const json& body) {
    const BoardConfig& config = registry.config;
    if (config.review_path.empty()) return error(404, "this board has no review tool");
    // A unique_lock, since the mutex has to be released before the join at the end.
    std::unique_lock lock(game->mutex);
    touch(*game);
    if (auto refused = stale_view(*game, body)) return *refused;
    if (move_count(*game) == 0) return error(409, "there is no move to review");
    if (game->review.state == ReviewState::Running) return error(409, "a review of this game is running");
    // A finished review of as many moves as the line has is answered with 200 and no new run; a
    // started one gets 202.
    if (game->review.state == ReviewState::Done && game->review.moves == move_count(*game))
        return json_reply(200, state_json(config, *game));
    // Counted without the registry's lock, which is taken before a game's, never after.
    for (size_t running = registry.reviews_running;;) {
        if (running >= config.max_reviews)
            return error(503, std::to_string(config.max_reviews) + " reviews are running: try again in a moment");
        // A failed exchange reloads `running`, so the limit is tested again. With a limit of 2 and
        // 1 running, two requests may both read 1; one sets 2, the other then sees 2 and is
        // refused.
        if (registry.reviews_running.compare_exchange_weak(running, running + 1)) break;
    }
    // Written out under the lock, so the thread works on its own copy of the text while play goes
    // on.
    const std::string record = sgf::write_game(game_record(config, *game));
    GameReview& review = game->review;
    review = GameReview{ReviewState::Running, review.serial + 1, move_count(*game), "", "", {}};
    for (size_t i = 0; i < move_count(*game); ++i) review.points.push_back(line_move(game->tree, i).point);
    ++game->version;
    // The last review's thread has ended (its state is not Running): join it before the next.
    std::thread done = std::move(game->reviewer);
    // The thread holds a shared_ptr to the game, but config and registry only by reference, so
    // both must outlive it. The old handle was moved out first because assigning to a thread that
    // is still joinable ends the program.
    game->reviewer = std::thread(run_review, std::cref(config), std::ref(registry), game, record, review.serial);
    // Taken before the lock is released, so the reply shows the review as Running even if the tool
    // ends at once.
    json state = state_json(config, *game);
    lock.unlock();
    // Joined without the lock: run_review takes the game's mutex to finish, so joining while
    // holding it could wait forever.
    if (done.joinable()) done.join();
    return json_reply(202, state);
}

// Only a Done review has a body to send; a failed one gets the same 404 as none at all.
HttpReply review_reply(Registry&, Game& game) {
    std::lock_guard lock(game.mutex);
    touch(game);
    if (game.review.state != ReviewState::Done)
        return error(404, game.review.state == ReviewState::Running ? "the review is running" : "there is no review");
    HttpReply reply;
    reply.body = game.review.document;
    // The same address serves each later review of the game, so a cached copy could show an old
    // one.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

}  // namespace quintet::board
