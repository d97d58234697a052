// The worker of one game: whenever an engine is to move (a player that is an engine, or an
// engine asked to move now), asks it for its move with the game's mutex released, and
// records the reply or what went wrong; a person's turn under a clock ends when the time
// runs out.
#include <algorithm>

#include "game_registry.h"

namespace quintet::board {
namespace {

struct Job {
    int side = -1;
    Player player;
    std::vector<match::Point> stones;
    uint64_t serial = 0;  // the game's search serial when it started
};

// The search to start now, if any; with game.mutex held.
std::optional<Job> next_job(Game& game) {
    if (game.over || game.stopping) return std::nullopt;
    const int side = match::side_to_move(game.board) == 1 ? 0 : 1;
    Job job{side, game.players[side], game.board.stones, game.search_serial};
    if (game.move_now) {
        job.player = *game.move_now;
        game.move_now.reset();
    } else if (!job.player.engine) {
        return std::nullopt;
    }
    return job;
}

const char* outcome_reason(EngineOutcome outcome) {
    switch (outcome) {
        case EngineOutcome::Error: return "error";
        case EngineOutcome::Illegal: return "illegal";
        case EngineOutcome::Late: return "late";
        case EngineOutcome::Time: return "time";
        case EngineOutcome::Exited: return "exited";
        case EngineOutcome::NoStart: return "no_start";
        default: return "";
    }
}

// Records the engine's reply (a move, or the failure that ends the game); with game.mutex held.
void record_reply(const BoardConfig& config, Game& game, const Job& job, const EngineReply& reply) {
    const std::string engine = config.engines[static_cast<size_t>(job.player.engine_index)].name;
    if (reply.outcome == EngineOutcome::Move) {
        play_engine_move(game, job.side, job.player.engine_index, reply.point, reply.ms);
        return;
    }
    if (reply.outcome == EngineOutcome::Time) game.used_ms[job.side] = game.clock_ms;
    game.notice = std::string(side_name(job.side)) + "'s engine " + engine + " " + reply.detail;
    end_game(game, 1 - job.side, outcome_reason(reply.outcome),
             std::string(side_name(1 - job.side)) + " wins: " + game.notice);
}

}  // namespace

void play_engine_move(Game& game, int side, int engine_index, match::Point p, int64_t ms) {
    if (game.clock_ms > 0 && ms > clock_left(game, side)) {
        game.used_ms[side] = game.clock_ms;
        end_game(game, 1 - side, "time",
                 std::string(side_name(1 - side)) + " wins: " + side_name(side) + " ran out of time");
        return;
    }
    match::place_stone(game.board, p);
    play_at_head(game.tree, PlayedMove{p, "engine", engine_index, ms});
    game.used_ms[side] += ms;
    game.turn_started = Clock::now();
    settle_result(game);
}

void worker_loop(const BoardConfig& config, Game& game) {
    std::unique_lock lock(game.mutex);
    while (!game.stopping) {
        std::optional<Job> job = next_job(game);
        if (!job) {
            // Engines are ended when a game is over, and started again if it goes on (after an undo).
            const bool running = game.sides[0].engine >= 0 || game.sides[1].engine >= 0;
            if (game.over && running) {
                lock.unlock();
                end_engines(game.sides);
                lock.lock();
            } else if (const auto deadline = clock_deadline(game)) {
                game.wake.wait_until(lock, *deadline);
                settle_clock(game);
            } else {
                game.wake.wait(lock);
            }
            continue;
        }
        // A request may have shown this engine thinking already (mark_thinking): then nothing a
        // page sees changes here, and its clock runs on.
        if (game.thinking != job->side || game.thinking_engine != job->player.engine_index) {
            show_thinking(game, job->side, job->player.engine_index);
            game.notice.clear();
            bump_play(game);
        }
        const EngineInfo& engine = config.engines[static_cast<size_t>(job->player.engine_index)];
        const MoveRequest request{job->player.engine_index, engine.path, game.size,     job->player.turn_ms,
                                  config.tolerance_ms,      job->stones, game.clock_ms, clock_left(game, job->side)};
        lock.unlock();

        // A search taken over by a request (Move now, Undo, a move elsewhere) sends nothing more.
        const auto current = [&] { return !game.stopping && game.search_serial == job->serial; };
        const auto on_message = [&](const std::string& text) {
            std::lock_guard message_lock(game.mutex);
            if (!current()) return;
            EngineInfoLog& log = game.info[job->side];
            auto& lines = log.lines;
            if (log.previous) lines.clear();
            log.previous = false;
            if (lines.size() >= MaxInfoLines) lines.erase(lines.begin());
            lines.push_back(text.substr(0, 200));
            ++game.version;
        };
        const auto cancelled = [&] {
            std::lock_guard cancel_lock(game.mutex);
            return !current();
        };
        const EngineReply reply = engine_move(game.sides[job->side], request, on_message, cancelled);

        lock.lock();
        if (game.stopping) break;
        // The request that took the turn has set the game as it goes on: what this search
        // brought is dropped, and the engine, ended or out of step, starts again on the game.
        if (game.search_serial != job->serial) continue;
        game.thinking = -1;
        game.thinking_engine = -1;
        record_reply(config, game, *job, reply);
        bump_play(game);
    }
    lock.unlock();
    end_engines(game.sides);
}

}  // namespace quintet::board
