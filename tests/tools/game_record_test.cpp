// A refereed game as a game record: the engines named by the colour they played whatever the
// opening's length and who moved first, the result by colour and in words, and a record that
// reads back from SGF to the runner's own final position, with the game's date, event, name
// and rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_record.h"
#include "sgf.h"

namespace quintet::selfplay {
namespace {

const std::string Players[2] = {"engine1 (pbrain-quintet)", "engine2 (other)"};
const RecordHeading Heading{
    {"engine1", "engine2"}, "2025-06-01", "selfplay round-robin of 3 engines", "game 12, engine1 vs engine2"};

// Distinct points near the centre; a game takes its opening and then its moves from the front.
const std::vector<Point> Points = {{7, 7}, {8, 7}, {7, 8}, {6, 6}, {9, 9}, {5, 5}, {8, 9}, {10, 10}, {6, 8}, {4, 4}};

GameResult played(int opening, int first, int moves, int winner, Ending ending, const char* detail = "") {
    GameResult g;
    g.first = first;
    g.winner = winner;
    g.ending = ending;
    g.detail = detail;
    g.opening.assign(Points.begin(), Points.begin() + opening);
    // Every third move carries the engine's last MESSAGE of its turn.
    for (int i = 0; i < moves; ++i)
        g.moves.push_back(MoveRecord{(first + i) % 2, Points[static_cast<size_t>(opening + i)], 100 + i,
                                     i % 3 == 0 ? "depth " + std::to_string(i) : ""});
    g.stones = opening + moves;
    return g;
}

struct RecordCase {
    const char* name;
    GameResult game;
    const char* black;
    const char* result;
    const char* text;
    Rule rule = Rule::Freestyle;
};

GameResult forbidden(Forbidden kind) {
    GameResult g = played(4, 0, 5, 1, Ending::Forbidden, "played 6,8, a forbidden point: double three");
    g.forbidden = kind;
    return g;
}

TEST(GameRecord, ColoursResultAndAReadBackToTheSamePosition) {
    const RecordCase cases[] = {
        {"no opening, engine1 first", played(0, 0, 9, 0, Ending::Five), "engine1 (pbrain-quintet)", "B+",
         "five in a row: engine1 wins"},
        // An odd opening leaves White to move: the engine that moves first plays White.
        {"three stones, engine1 first", played(3, 0, 7, 0, Ending::Five), "engine2 (other)", "W+",
         "five in a row: engine1 wins"},
        {"four stones, engine2 first, engine2 illegal",
         played(4, 1, 3, 0, Ending::Illegal, "replied \"15,3\", off the 15x15 board after 3 ms"), "engine2 (other)",
         "W+F", "engine2 played an illegal move: engine1 wins (replied \"15,3\", off the 15x15 board after 3 ms)"},
        {"three stones, engine2 first, board full", played(3, 1, 6, -1, Ending::FullBoard), "engine1 (pbrain-quintet)",
         "0", "the board is full: draw"},
        {"three stones, engine2 first, adjudicated", played(3, 1, 6, -1, Ending::DrawAfter), "engine1 (pbrain-quintet)",
         "0", "adjudicated at 9 moves: draw"},
        {"no opening, engine2 first, engine1 late", played(0, 1, 4, 1, Ending::Time, "no reply within 1300 ms"),
         "engine2 (other)", "B+T", "engine1 ran out of time: engine2 wins (no reply within 1300 ms)"},
        {"engine2 refuses", played(2, 0, 5, 0, Ending::Error, "answered the move request with \"ERROR\""),
         "engine1 (pbrain-quintet)", "B+F",
         "engine2 refused to move: engine1 wins (answered the move request with \"ERROR\")"},
        {"engine2 exits", played(1, 1, 2, 0, Ending::Crash, "exited with status 0 instead of replying"),
         "engine1 (pbrain-quintet)", "B+F", "engine2 crashed: engine1 wins (exited with status 0 instead of replying)"},
        {"engine1 does not start", played(2, 0, 0, 1, Ending::NoStart, "answered START with \"ERROR\""),
         "engine1 (pbrain-quintet)", "W+F", "engine1 did not start: engine2 wins (answered START with \"ERROR\")"},
        // Black's last move on a forbidden point loses, and its comment says why.
        {"engine1 forbidden under renju", forbidden(Forbidden::DoubleThree), "engine1 (pbrain-quintet)", "W+F",
         "engine1 played a forbidden point: engine2 wins (played 6,8, a forbidden point: double three)", Rule::Renju},
        {"a five under standard", played(0, 1, 9, 1, Ending::Five), "engine2 (other)", "B+",
         "five in a row: engine2 wins", Rule::Standard},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        MatchConfig config;
        config.rule = c.rule;
        const sgf::GameRecord record = game_record(c.game, config, Players, Heading);
        EXPECT_EQ(record.black, c.black);
        EXPECT_EQ(record.white, Players[record.black == Players[0] ? 1 : 0]);
        EXPECT_EQ(record.result, c.result);
        EXPECT_EQ(record.result_text, c.text);

        // Every stone an engine played is of the colour the record names it with.
        const size_t opening = c.game.opening.size();
        ASSERT_EQ(record.moves.size(), opening + c.game.moves.size());
        for (size_t i = 0; i < record.moves.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(record.moves[i].opening, i < opening);
            if (i < opening) continue;
            const MoveRecord& m = c.game.moves[i - opening];
            EXPECT_EQ(i % 2 == 0 ? record.black : record.white, Players[m.engine]);
            const bool lost_here = c.game.ending == Ending::Forbidden && i + 1 == record.moves.size();
            EXPECT_EQ(record.moves[i].comment, std::to_string(m.reply_ms) + " ms" +
                                                   (m.message.empty() ? "" : "; " + m.message) +
                                                   (lost_here ? "; forbidden point: double three" : ""));
        }

        // The runner's board: the opening, then the moves, in order.
        match::MatchBoard runner = match::empty_board(15);
        for (const Point p : c.game.opening) match::place_stone(runner, p);
        for (const MoveRecord& m : c.game.moves) match::place_stone(runner, m.point);
        std::vector<sgf::GameRecord> read;
        std::string error;
        ASSERT_TRUE(sgf::read_games(sgf::write_game(record), read, error)) << error;
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].black, c.black);
        EXPECT_EQ(read[0].result, c.result);
        EXPECT_EQ(read[0].result_text, c.text);
        // Where the game belongs, and the rule it was judged by.
        EXPECT_EQ(read[0].date, "2025-06-01");
        EXPECT_EQ(read[0].event, "selfplay round-robin of 3 engines");
        EXPECT_EQ(read[0].game_name, "game 12, engine1 vs engine2");
        EXPECT_EQ(read[0].rule, rule_name(c.rule));
        match::MatchBoard replayed;
        ASSERT_TRUE(sgf::replay(read[0], replayed, error)) << error;
        EXPECT_EQ(replayed.cells, runner.cells);
        for (size_t i = 0; i < read[0].moves.size(); ++i) EXPECT_EQ(read[0].moves[i].opening, i < opening) << i;
    }
}

}  // namespace
}  // namespace quintet::selfplay
