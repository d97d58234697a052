#pragma once
// The board's games: one record per game (one per browser tab), each with a worker thread
// that asks the engines for their moves, and a registry that holds at most a few of them
// and ends those whose page has not been heard from for a grace period.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_side.h"
#include "match_board.h"
#include "move_tree.h"

namespace quintet::board {

using Clock = std::chrono::steady_clock;

struct Player {
    bool engine = false;
    int engine_index = 0;  // with engine
    int turn_ms = 1000;    // with engine
};

constexpr size_t MaxInfoLines = 40;  // MESSAGE lines kept of a side's current or last search

struct EngineInfoLog {
    int engine_index = -1;
    std::vector<std::string> lines;  // without the word MESSAGE, oldest first
    // The lines are the previous search's until the current one sends its first: a move the
    // engine answers without searching leaves the last search on show.
    bool previous = false;
};

enum class ReviewState { None, Running, Done, Failed };

// The last review of the game (the review tool, run as a child process on its record).
struct GameReview {
    ReviewState state = ReviewState::None;
    uint64_t serial = 0;               // grows with every review started
    size_t moves = 0;                  // how many of the game's moves it covers
    std::string document;              // when done: what the page reads of it (JSON)
    std::string error;                 // when failed, in words
    std::vector<match::Point> points;  // the moves reviewed
};

// Guarded by `mutex`, except `sides`, which only the worker touches.
struct Game {
    std::string id;
    int size = 15;
    std::string rule = "freestyle";  // five or more in a row wins
    Player players[2];               // Black, White
    std::string record_players[2];   // the players a record loaded into the game names (PB, PW)
    match::MatchBoard board;         // the head's position
    MoveTree tree;                   // the moves, the line and the variations
    int64_t used_ms[2] = {};         // each side's time on the line
    int64_t clock_ms = 0;            // the time for the whole game per side, 0 for none

    bool over = false;
    int winner = -1;                 // 0 Black, 1 White, -1 none (a draw, or not over)
    std::string reason;              // five, full, resign, time, or the engine failure (error, illegal, late, exited,
                                     // no_start)
    std::string result_text;         // the result in words
    std::vector<match::Point> five;  // the winning line

    int thinking = -1;  // the side whose engine is searching, or -1
    int thinking_engine = -1;
    Clock::time_point thinking_since;
    // Grows when a request takes the turn from the engine searching: the worker then drops
    // what that search brings, and the engine starts again on the game.
    uint64_t search_serial = 0;
    std::optional<Player> move_now;  // an engine asked to play for the side to move
    EngineInfoLog info[2];
    std::string notice;  // the last thing that went wrong, in words

    uint64_t version = 1;  // grows with every change a page can see
    // The version of the last change to the play (a move, the line, who thinks, the
    // result): a request made from a view of this version or a later one is not stale. A
    // search line is no such change, so that Move now and Undo are taken while an engine
    // thinks.
    uint64_t play_version = 1;
    Clock::time_point turn_started, last_seen;
    bool left = false;  // the page said it was going; the game ends after a short grace
    bool stopping = false;

    GameReview review;

    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    std::thread reviewer;  // the last review's thread, joined with the worker
    EngineSide sides[2];   // the worker's
};

struct BoardConfig {
    std::vector<EngineInfo> engines;
    int grace_ms = 180000;       // a game whose page is silent this long is abandoned
    int leave_grace_ms = 10000;  // ... or this long after the page said it was going (a reload comes back sooner)
    size_t max_games = 8;
    int tolerance_ms = 1000;  // past the time per move, before a reply counts as late

    // The review tool ("" when there is none), how it runs, and how many reviews run at once.
    std::string review_path;
    int review_jobs = 1;
    int review_turn_ms = 300;
    // A cap on each of the review's solves: its node budget decides first, so that the marks
    // are the same on any machine.
    int review_proof_ms = 5000;
    int review_deadline_ms = 180000;
    size_t max_reviews = 2;
};

struct Registry {
    BoardConfig config;
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Game>> games;
    std::vector<std::shared_ptr<Game>> ending;  // abandoned, their workers ending their engines
    bool closing = false;
    std::atomic<size_t> reviews_running = 0;
    std::condition_variable janitor_wake;
    std::thread janitor;
};

// Starts the janitor that abandons silent games and joins ended workers.
void start_registry(Registry& registry);
// Abandons every game and waits until their engines have ended.
void stop_registry(Registry& registry);

// Adds a game (its players, board and moves set) and starts its worker, then abandons the
// game named `replaces`, if there is one; false when the registry already holds max_games
// besides that one.
bool add_game(Registry& registry, const std::shared_ptr<Game>& game, const std::string& replaces = "");
std::shared_ptr<Game> find_game(Registry& registry, const std::string& id);
// Removes the game; its worker ends its engines. False when there is no such game.
bool abandon_game(Registry& registry, const std::string& id);
size_t game_count(Registry& registry);

// A fresh random game id.
std::string new_game_id();

// With game.mutex held: the page has been heard from.
void touch(Game& game);

const char* side_name(int side);      // "Black" for 0, "White" for 1
size_t move_count(const Game& game);  // the moves of the line

// A change to the play; with game.mutex held.
void bump_play(Game& game);

// Makes the line the path to `node` and the game go on from there, its result, clocks and
// review following; with game.mutex held. A search in progress is not touched: see
// cancel_search.
void go_to(Game& game, size_t node);
// Takes the turn from the engine searching, if one is: the worker drops its search, and the
// engine is started again on the game when it is next to move.
void cancel_search(Game& game);
// Ends the game: `winner` (0 Black, 1 White) wins for `reason`, said in `text`.
void end_game(Game& game, int winner, const std::string& reason, const std::string& text);
// Plays an engine's move for `side` at the head, which loses on time instead when it came
// after the side's clock ran out; with game.mutex held.
void play_engine_move(Game& game, int side, int engine_index, match::Point p, int64_t ms);

// The game clock, with game.mutex held. The time `side` has left on the line, before the
// turn in progress.
int64_t clock_left(const Game& game, int side);
// When the person to move runs out of time, if a clock runs for one.
std::optional<Clock::time_point> clock_deadline(const Game& game);
// Ends the game when the person to move has run out of time; whether it did.
bool settle_clock(Game& game);

// Whether the game still begins with the moves its review is of; with game.mutex held.
bool review_holds(const Game& game);
// Drops the review, keeping its serial, so that the next one has a new one.
void drop_review(Game& game);

// Game rules over the record, with game.mutex held.
void settle_result(Game& game);  // over / winner / five from the board (a five on the last stone, or full)
// Shows the engine that is to move (a player, or one asked to move now) as thinking from now
// on, before its worker has started it, so that no page acts on the position meanwhile.
void mark_thinking(const BoardConfig& config, Game& game);
// Shows the engine of `side` thinking from now on, with the lines of its last search on show
// until this one sends its first.
void show_thinking(Game& game, int side, int engine_index);
void worker_loop(const BoardConfig& config, Game& game);

}  // namespace quintet::board
