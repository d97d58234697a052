#include "game_record.h"

namespace quintet::selfplay {
namespace {

const char* engine_name(int engine) { return engine == 0 ? "engine1" : "engine2"; }

// What the loser did, by how the game ended.
const char* fault_text(Ending ending) {
    switch (ending) {
        case Ending::Time: return "ran out of time";
        case Ending::Illegal: return "played an illegal move";
        case Ending::Error: return "refused to move";
        case Ending::Crash: return "stopped during the game";
        case Ending::NoStart: return "did not start";
        default: return "lost";
    }
}

// SGF's RE: the winner's colour, T for a loss on time, F for any other fault; 0 for a draw.
std::string result_code(const GameResult& game, int black) {
    if (game.winner < 0) return game.ending == Ending::FullBoard ? "0" : "";
    std::string code = game.winner == black ? "B+" : "W+";
    if (game.ending == Ending::Time) return code + "T";
    return game.ending == Ending::Five ? code : code + "F";
}

}  // namespace

int black_engine(const GameResult& game) { return game.opening.size() % 2 == 0 ? game.first : 1 - game.first; }

std::string result_text(const GameResult& game) {
    std::string text;
    if (game.ending == Ending::Interrupted) {
        text = "unfinished: the match stopped";
    } else if (game.winner < 0) {
        text = game.ending == Ending::FullBoard ? "draw: the board is full" : "no result: neither engine started";
    } else if (game.ending == Ending::Five) {
        text = std::string(engine_name(game.winner)) + " won: five in a row";
    } else {
        text = std::string(engine_name(game.winner)) + " won: " + engine_name(1 - game.winner) + " " +
               fault_text(game.ending);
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
    record.result = result_code(game, black);
    record.result_text = result_text(game);
    for (const Point p : game.opening) record.moves.push_back(sgf::RecordMove{p, true, "opening"});
    for (const MoveRecord& m : game.moves) {
        std::string comment = std::to_string(m.reply_ms) + " ms";
        if (!m.message.empty()) comment += "; " + m.message;
        record.moves.push_back(sgf::RecordMove{m.point, false, comment});
    }
    return record;
}

}  // namespace quintet::selfplay
