#include "game_record.h"

namespace quintet::selfplay {
namespace {

const char* engine_name(int engine) { return engine == 0 ? "engine1" : "engine2"; }

// Why the loser lost, by the runner's reason word.
std::string fault_text(const std::string& reason) {
    if (reason == "illegal") return "played an illegal move";
    if (reason == "late") return "did not reply in time";
    if (reason == "match_time") return "ran out of match time";
    if (reason == "exited") return "exited";
    if (reason == "bad_start") return "did not start";
    return reason;
}

}  // namespace

int black_engine(const GameResult& game) { return game.opening.size() % 2 == 0 ? game.first : 1 - game.first; }

std::string result_text(const GameResult& game) {
    std::string text;
    if (game.winner < 0) {
        text = game.reason == "full_board"  ? "draw: the board is full"
               : game.reason == "bad_start" ? "draw: neither engine started"
                                            : "draw: " + game.reason;
    } else if (game.reason == "five") {
        text = std::string(engine_name(game.winner)) + " won: five in a row";
    } else {
        text = std::string(engine_name(game.winner)) + " won: " + engine_name(1 - game.winner) + " " +
               fault_text(game.reason);
    }
    if (!game.detail.empty()) text += " (" + game.detail + ")";
    return text;
}

sgf::GameRecord game_record(const GameResult& game, int size, const std::string (&players)[2]) {
    sgf::GameRecord record;
    record.size = size;
    const int black = black_engine(game);
    record.black = players[black];
    record.white = players[1 - black];
    record.result = game.winner < 0 ? "0" : game.winner == black ? "B+" : "W+";
    record.result_text = result_text(game);
    for (const Point p : game.opening) record.moves.push_back(sgf::RecordMove{p, true, "opening"});
    for (const MoveRecord& m : game.moves)
        record.moves.push_back(sgf::RecordMove{m.point, false, std::to_string(m.reply_ms) + " ms"});
    return record;
}

}  // namespace quintet::selfplay
