/*
 * Converts a GameResult into an SGF record and into the sentence that explains its result. The
 * game counts in sides 0 and 1 while a record speaks of Black and White, so black_engine does the
 * translation and the result code and player names both follow from it. game_record gathers the
 * pieces, the opening's stones first and then the engines' moves, which keeps the list in playing
 * order.
 */
#include "game_record.h"

namespace quintet::selfplay {
namespace {

// What the loser did, by how the game ended.
const char* fault_text(Ending ending) {
    switch (ending) {
        case Ending::Time: return "ran out of time";
        case Ending::Illegal: return "played an illegal move";
        case Ending::Error: return "refused to move";
        case Ending::Crash: return "crashed";
        case Ending::NoStart: return "did not start";
        case Ending::Forbidden: return "played a forbidden point";
        default: return "lost";
    }
}

// SGF's RE: the winner's colour, T for a loss on time, F for any other fault; 0 for a draw.
std::string result_code(const GameResult& game, int black) {
    // Without a winner only the two draws have a code; an interrupted game, or one that neither
    // engine started, gets an empty result.
    if (game.winner < 0) return game.ending == Ending::FullBoard || game.ending == Ending::DrawAfter ? "0" : "";
    std::string code = game.winner == black ? "B+" : "W+";
    if (game.ending == Ending::Time) return code + "T";
    return game.ending == Ending::Five ? code : code + "F";
}

}  // namespace

std::string forbidden_text(Forbidden kind) { return std::string("forbidden point: ") + forbidden_name(kind); }

// With 3 opening stones Black has placed the first and third, so the side that moves next is
// White: first = 0 gives 1. With 4 it is Black's turn and first itself is returned.
int black_engine(const GameResult& game) { return game.opening.size() % 2 == 0 ? game.first : 1 - game.first; }

std::string result_words(const GameResult& game, const std::string (&labels)[2]) {
    std::string text;
    // The endings that have no winner are settled first, because the last two branches index
    // labels by game.winner, which is -1 in those games.
    if (game.ending == Ending::Interrupted) {
        text = "the match stopped: unfinished";
    } else if (game.ending == Ending::FullBoard) {
        text = "the board is full: draw";
    } else if (game.ending == Ending::DrawAfter) {
        text = "adjudicated at " + std::to_string(game.stones) + " moves: draw";
    } else if (game.winner < 0) {
        text = "neither engine started: no result";
    } else if (game.ending == Ending::Five) {
        text = "five in a row: " + labels[game.winner] + " wins";
    } else {
        text = labels[1 - game.winner] + " " + fault_text(game.ending) + ": " + labels[game.winner] + " wins";
    }
    return text;
}

std::string result_text(const GameResult& game, const std::string (&labels)[2]) {
    std::string text = result_words(game, labels);
    if (!game.detail.empty()) text += " (" + game.detail + ")";
    return text;
}

sgf::GameRecord game_record(const GameResult& game, const MatchConfig& config, const std::string (&players)[2],
                            const RecordHeading& heading) {
    sgf::GameRecord record;
    record.size = config.size;
    const int black = black_engine(game);
    record.black = players[black];
    record.white = players[1 - black];
    record.result = result_code(game, black);
    // The sentence uses the heading's short labels, while the Black and White fields carry the
    // fuller names from players.
    record.result_text = result_text(game, heading.labels);
    record.date = heading.date;
    record.event = heading.event;
    record.game_name = heading.game_name;
    record.rule = rule_name(config.rule);
    for (const Point p : game.opening) record.moves.push_back(sgf::RecordMove{p, true, "opening"});
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const MoveRecord& m = game.moves[i];
        std::string comment = std::to_string(m.reply_ms) + " ms";
        if (!m.message.empty()) comment += "; " + m.message;
        // The move that lost on a forbidden point says why where it stands.
        if (game.ending == Ending::Forbidden && i + 1 == game.moves.size())
            comment += "; " + forbidden_text(game.forbidden);
        record.moves.push_back(sgf::RecordMove{m.point, false, comment});
    }
    return record;
}

}  // namespace quintet::selfplay
