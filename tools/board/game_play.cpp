// The worker of one game: whenever an engine is to move (a player that is an engine, or an
// engine asked to move now), asks it for its move with the game's mutex released, and
// records the reply or what went wrong.
#include <algorithm>

#include "game_registry.h"

namespace quintet::board {
namespace {

const char* side_name(int side) { return side == 0 ? "Black" : "White"; }

struct Job {
    int side = -1;
    Player player;
    std::vector<match::Point> stones;
};

// The search to start now, if any; with game.mutex held.
std::optional<Job> next_job(Game& game) {
    if (game.over || game.stopping) return std::nullopt;
    const int side = match::side_to_move(game.board) == 1 ? 0 : 1;
    Job job{side, game.players[side], game.board.stones};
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
        case EngineOutcome::Exited: return "exited";
        case EngineOutcome::NoStart: return "no_start";
        default: return "";
    }
}

// Records the engine's reply (a move, or the failure that ends the game); with game.mutex held.
void record_reply(const BoardConfig& config, Game& game, const Job& job, const EngineReply& reply) {
    const std::string engine = config.engines[static_cast<size_t>(job.player.engine_index)].name;
    if (reply.outcome == EngineOutcome::Move) {
        match::place_stone(game.board, reply.point);
        game.moves.push_back(PlayedMove{reply.point, "engine", job.player.engine_index, reply.ms});
        game.used_ms[job.side] += reply.ms;
        game.turn_started = Clock::now();
        settle_result(game);
        return;
    }
    game.over = true;
    game.winner = 1 - job.side;
    game.reason = outcome_reason(reply.outcome);
    game.five.clear();
    game.notice = std::string(side_name(job.side)) + "'s engine " + engine + " " + reply.detail;
    game.result_text = std::string(side_name(1 - job.side)) + " wins: " + game.notice;
}

}  // namespace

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
            ++game.version;
        }
        const EngineInfo& engine = config.engines[static_cast<size_t>(job->player.engine_index)];
        const MoveRequest request{job->player.engine_index, engine.path,         game.size,
                                  job->player.turn_ms,      config.tolerance_ms, job->stones};
        lock.unlock();

        const auto on_message = [&](const std::string& text) {
            std::lock_guard message_lock(game.mutex);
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
            return game.stopping;
        };
        const EngineReply reply = engine_move(game.sides[job->side], request, on_message, cancelled);

        lock.lock();
        game.thinking = -1;
        game.thinking_engine = -1;
        if (game.stopping) break;
        record_reply(config, game, *job, reply);
        ++game.version;
    }
    lock.unlock();
    end_engines(game.sides);
}

}  // namespace quintet::board
