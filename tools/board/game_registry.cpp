/*
 * Keeps the table of open games and the state changes that requests and workers share. A game
 * enters through add_game, which starts its worker thread, and leaves by being stopped, moved to
 * the ending list and joined by the janitor, or by stop_registry at shutdown. The registry's mutex
 * is taken before a game's, so code holding a game's mutex must not ask for the registry's. The
 * functions from move_count down lock nothing and, on a game that other threads can reach, expect
 * its mutex to be held.
 */
#include "game_registry.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace quintet::board {
namespace {

// Only asks: the worker sees the flag when it wakes, or through its cancel check while an engine
// is thinking. The caller must not hold game.mutex, which is locked here.
void stop_game(Game& game) {
    std::lock_guard lock(game.mutex);
    game.stopping = true;
    game.wake.notify_all();
}

// Call it without the registry's or a game's mutex: a worker needs its game's mutex to finish, and
// the wait can be long. Clearing the list afterwards lets go of the games, which had to outlive
// their threads.
void join_ended(std::vector<std::shared_ptr<Game>>& ended) {
    for (const auto& game : ended) {
        if (game->worker.joinable()) game->worker.join();
        if (game->reviewer.joinable()) game->reviewer.join();
    }
    ended.clear();
}

// Every so often: abandons the games whose page has gone silent and joins the workers of
// abandoned games (each ends its engines first, which takes up to a second).
void janitor_loop(Registry& registry) {
    const int shortest = std::min(registry.config.grace_ms, registry.config.leave_grace_ms);
    // A quarter of the shorter grace, kept within 20 to 1000 ms: a shortest grace of 2000 gives a
    // sweep every 500 ms, one of 40 gives 20 rather than 10.
    const auto period = std::chrono::milliseconds(std::clamp(shortest / 4, 20, 1000));
    std::unique_lock lock(registry.mutex);
    while (!registry.closing) {
        registry.janitor_wake.wait_for(lock, period);
        const auto now = Clock::now();
        for (auto it = registry.games.begin(); it != registry.games.end();) {
            Game& game = *it->second;
            bool silent;
            int grace_ms;
            {
                // The lock ends with this block because stop_game takes the same mutex again.
                std::lock_guard game_lock(game.mutex);
                grace_ms = game.left ? registry.config.leave_grace_ms : registry.config.grace_ms;
                silent = now - game.last_seen > std::chrono::milliseconds(grace_ms);
            }
            if (silent) {
                std::fprintf(stderr, "quintet-board: game %s abandoned: its page has not polled for %d ms\n",
                             game.id.c_str(), grace_ms);
                stop_game(game);
                registry.ending.push_back(it->second);
                it = registry.games.erase(it);
            } else {
                ++it;
            }
        }
        // The list is taken over under the lock and joined outside it, so requests are not held up
        // by engines ending, and no other thread can join the same games.
        std::vector<std::shared_ptr<Game>> ended;
        ended.swap(registry.ending);
        lock.unlock();
        join_ended(ended);
        lock.lock();
    }
}

}  // namespace

void start_registry(Registry& registry) {
    registry.janitor = std::thread([&registry] { janitor_loop(registry); });
}

void stop_registry(Registry& registry) {
    std::vector<std::shared_ptr<Game>> all;
    {
        std::lock_guard lock(registry.mutex);
        registry.closing = true;
        for (auto& [id, game] : registry.games) all.push_back(game);
        registry.games.clear();
        all.insert(all.end(), registry.ending.begin(), registry.ending.end());
        registry.ending.clear();
        registry.janitor_wake.notify_all();
    }
    // The janitor goes first: it may still be joining games it took from the ending list, which
    // are not in `all`. Every remaining game is then told to stop before the first join, so that
    // they wind down side by side.
    if (registry.janitor.joinable()) registry.janitor.join();
    for (const auto& game : all) stop_game(*game);
    join_ended(all);
}

bool add_game(Registry& registry, const std::shared_ptr<Game>& game, const std::string& replaces) {
    std::lock_guard lock(registry.mutex);
    const auto replaced = registry.games.find(replaces);
    // The game to be replaced does not count: with a limit of 4 and 4 open, naming one of them
    // leaves 3 others and the new game fits. A refusal comes before anything is stopped, so the
    // old game then goes on.
    const size_t others = registry.games.size() - (replaced != registry.games.end() ? 1 : 0);
    if (registry.closing || others >= registry.config.max_games) return false;
    if (replaced != registry.games.end()) {
        stop_game(*replaced->second);
        registry.ending.push_back(replaced->second);
        registry.games.erase(replaced);
        registry.janitor_wake.notify_all();
    }
    {
        std::lock_guard game_lock(game->mutex);
        game->last_seen = game->turn_started = Clock::now();
        settle_result(*game);
    }
    registry.games[game->id] = game;
    Game* g = game.get();
    const BoardConfig* config = &registry.config;
    // The worker gets bare pointers: the registry must outlive it, and the game is held by the
    // table or the ending list until it is joined. Starting it under the registry's lock means
    // nobody can find the game before its thread is set.
    game->worker = std::thread([config, g] { worker_loop(*config, *g); });
    return true;
}

// The shared pointer keeps the game alive for the caller even if it is abandoned meanwhile.
std::shared_ptr<Game> find_game(Registry& registry, const std::string& id) {
    std::lock_guard lock(registry.mutex);
    const auto it = registry.games.find(id);
    return it == registry.games.end() ? nullptr : it->second;
}

bool abandon_game(Registry& registry, const std::string& id) {
    std::lock_guard lock(registry.mutex);
    const auto it = registry.games.find(id);
    if (it == registry.games.end()) return false;
    stop_game(*it->second);
    registry.ending.push_back(it->second);
    registry.games.erase(it);
    registry.janitor_wake.notify_all();
    return true;
}

size_t game_count(Registry& registry) {
    std::lock_guard lock(registry.mutex);
    return registry.games.size();
}

std::string new_game_id() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    // Sixteen hex digits, zero-padded, and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

const char* side_name(int side) { return side == 0 ? "Black" : "White"; }

size_t move_count(const Game& game) { return game.tree.line.size(); }

// An engine's message raises only version, so a view can be behind version and still be current
// for the play: play_version 7 with version 9 means two changes that left the moves alone.
void bump_play(Game& game) { game.play_version = ++game.version; }

// Rebuilds everything that follows from the line. Clocks are summed from the moves' own times, so
// moves of 100, 200 and 300 ms leave Black 400 used and White 200. A result by resignation or time
// is wiped too, since settle_result looks at the board alone.
void go_to(Game& game, size_t node) {
    game.tree.line = path_to(game.tree, node);
    game.board = match::empty_board(game.size);
    game.used_ms[0] = game.used_ms[1] = 0;
    for (size_t i = 0; i < game.tree.line.size(); ++i) {
        const PlayedMove& m = line_move(game.tree, i);
        match::place_stone(game.board, m.point);
        game.used_ms[i % 2] += m.ms;
    }
    settle_result(game);
    game.notice.clear();
    game.move_now.reset();
    game.turn_started = Clock::now();
    // A review of moves that are gone says nothing about the game any more. (One that is
    // running is dropped when it ends.)
    if (game.review.state != ReviewState::Running && !review_holds(game)) drop_review(game);
}

void cancel_search(Game& game) {
    if (game.thinking < 0) return;
    // The worker compares this serial with the one its job started under; the difference makes it
    // drop the running search's messages and its reply.
    ++game.search_serial;
    game.thinking = -1;
    game.thinking_engine = -1;
}

void end_game(Game& game, int winner, const std::string& reason, const std::string& text) {
    game.over = true;
    game.winner = winner;
    game.reason = reason;
    game.result_text = text;
    game.five.clear();
}

int64_t clock_left(const Game& game, int side) { return game.clock_ms - game.used_ms[side]; }

// None when no person's clock is running. With a 60000 ms clock and 45000 used, the deadline is 15
// seconds after the turn started; an overdrawn clock gives the turn's start itself.
std::optional<Clock::time_point> clock_deadline(const Game& game) {
    if (game.clock_ms <= 0 || game.over || game.thinking >= 0 || game.move_now) return std::nullopt;
    const int side = static_cast<int>(move_count(game) % 2);
    if (game.players[side].engine) return std::nullopt;
    return game.turn_started + std::chrono::milliseconds(std::max<int64_t>(0, clock_left(game, side)));
}

bool settle_clock(Game& game) {
    const auto deadline = clock_deadline(game);
    // Asked afresh each time, because the worker may wake early or after a move has changed whose
    // turn it is.
    if (!deadline || Clock::now() < *deadline) return false;
    const int side = static_cast<int>(move_count(game) % 2);
    game.used_ms[side] = game.clock_ms;
    end_game(game, 1 - side, "time",
             std::string(side_name(1 - side)) + " wins: " + side_name(side) + " ran out of time");
    bump_play(game);
    game.wake.notify_all();
    return true;
}

// True while the reviewed moves are still the start of the line: a review of 10 moves holds at
// move 12 of the same line, but not after going back to move 9.
bool review_holds(const Game& game) {
    const std::vector<match::Point>& reviewed = game.review.points;
    if (move_count(game) < reviewed.size()) return false;
    for (size_t i = 0; i < reviewed.size(); ++i) {
        const match::Point p = line_move(game.tree, i).point;
        if (p.x != reviewed[i].x || p.y != reviewed[i].y) return false;
    }
    return true;
}

void drop_review(Game& game) {
    // The serial outlives the reset, so its count does not start over.
    const uint64_t serial = game.review.serial;
    game.review = GameReview{};
    game.review.serial = serial;
}

void touch(Game& game) {
    game.last_seen = Clock::now();
    game.left = false;
}

// Lets a reply show the engine thinking before the worker has picked up the job. move_now is only
// read here; the worker consumes it.
void mark_thinking(const BoardConfig& config, Game& game) {
    if (game.over || game.stopping || game.thinking >= 0) return;
    const int side = static_cast<int>(move_count(game) % 2);
    const Player& player = game.move_now ? *game.move_now : game.players[side];
    if (!player.engine || static_cast<size_t>(player.engine_index) >= config.engines.size()) return;
    show_thinking(game, side, player.engine_index);
}

void show_thinking(Game& game, int side, int engine_index) {
    game.thinking = side;
    game.thinking_engine = engine_index;
    game.thinking_since = Clock::now();
    // The lines on show are the last search's until this one sends its first.
    EngineInfoLog& info = game.info[side];
    if (info.engine_index != engine_index) info.lines.clear();
    info.engine_index = engine_index;
    // Tells the worker to clear the old lines when the new search's first message arrives.
    info.previous = true;
}

// Derives the result afresh from the last stone, so it suits a position just reached, not a game
// ended by other means.
void settle_result(Game& game) {
    game.over = false;
    game.winner = -1;
    game.reason.clear();
    game.result_text.clear();
    game.five.clear();
    if (game.board.stones.empty()) return;
    const match::Point last = game.board.stones.back();
    game.five = match::five_through(game.board, last);
    if (!game.five.empty()) {
        game.over = true;
        // Black plays the odd-numbered stones: with 9 on the board, 8 % 2 is 0, Black. The five is
        // tested before the full board, so one made on the last free point wins.
        game.winner = static_cast<int>((game.board.stones.size() - 1) % 2);
        game.reason = "five";
        game.result_text = std::string(side_name(game.winner)) + " wins with five in a row";
    } else if (match::board_full(game.board)) {
        game.over = true;
        game.reason = "full";
        game.result_text = "Draw: the board is full";
    }
}

}  // namespace quintet::board
