/*
 * Writes one finished game to a stream as plain text: who played, the opening, the numbered moves,
 * the reason it ended, the transcript, and last the summary line the caller has already built.
 */
#include "report_log.h"

namespace quintet::selfplay {

void log_game(std::ostream& log, const FinishedGame& finished, const Field& field, const std::string& opening_name,
              const std::string& line) {
    const GameResult& game = finished.result;
    const std::string labels[2] = {field.labels[static_cast<size_t>(finished.task.engines[0])],
                                   field.labels[static_cast<size_t>(finished.task.engines[1])]};
    // Task ids start at 0, so id 0 prints as game 1; `first` is 0 or 1 within this game's two
    // engines, which makes 1 - first the other.
    log << "game " << finished.task.id + 1 << " first " << labels[game.first] << " then " << labels[1 - game.first]
        << (opening_name.empty() ? "" : " on " + opening_name) << "\n";
    if (!game.opening.empty()) {
        log << "opening";
        for (const Point p : game.opening) log << ' ' << point_text(p);
        log << "\n";
    }
    // Moves are numbered by the stones on the board, so the engines' first move follows the opening.
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const MoveRecord& m = game.moves[i];
        log << game.opening.size() + i + 1 << ' ' << labels[m.engine] << ' ' << point_text(m.point) << ' ' << m.reply_ms
            << " ms\n";
    }
    // The detail is pinned on the side that did not win; a negative winner leaves no such side, so
    // both are named.
    if (!game.detail.empty())
        log << (game.winner < 0 ? "both engines" : labels[1 - game.winner]) << ": " << game.detail << "\n";
    // '<' what the runner sent, '>' what the engine wrote, '!' its standard error.
    for (const TranscriptLine& t : game.transcript)
        log << labels[t.engine] << ' ' << t.ms << " ms " << t.direction << ' ' << t.text << "\n";
    if (game.transcript_dropped > 0)
        log << labels[0] << " and " << labels[1] << ": " << game.transcript_dropped << " more lines not kept\n";
    // Flushed per game, so a run that stops later still leaves this one readable.
    log << line << "\n\n" << std::flush;
}

}  // namespace quintet::selfplay
