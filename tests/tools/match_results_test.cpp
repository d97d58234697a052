// The counts of finished games and their JSON: a game pair counts once both its games are in,
// whatever order they come in, so that shards merged give one run's counts; a game written as
// JSON reads back as the same game, a loss on a forbidden point with its kind; the rule reads
// back and shards of another rule do not merge; and the results file is valid JSON after
// every write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "report_json.h"
#include "scoreboard.h"

namespace quintet::selfplay {
namespace {

// Game `id` of a round robin of three, two games a pair: engines[0] scores `points` (2 a win,
// 1 a draw, 0 a loss) in a game of `stones` stones.
FinishedGame game(int id, int points, int moves = 9) {
    const std::vector<ScheduledGame> schedule = make_schedule(Format::RoundRobin, 3, 2);
    FinishedGame g;
    g.task = schedule[static_cast<size_t>(id)];
    g.opening = 1;
    g.symmetry = 3;
    GameResult& r = g.result;
    r.first = g.task.first;
    r.opening = {{7, 7}, {8, 8}};
    for (int i = 0; i < moves; ++i) r.moves.push_back(MoveRecord{(r.first + i) % 2, Point{i, 0}, 10 + i + id, ""});
    r.stones = static_cast<int>(r.opening.size()) + moves;
    r.winner = points == 1 ? -1 : points == 2 ? 0 : 1;
    r.ending = points == 1 ? Ending::DrawAfter : r.winner == 1 && id == 3 ? Ending::Time : Ending::Five;
    r.detail = r.ending == Ending::Time ? "no reply within 1300 ms" : "";
    r.timing[0] = SideTiming{40 + id, 20 + id, id % 2, r.ending == Ending::Time ? 1 : 0};
    r.timing[1] = SideTiming{50, 30, 1, 0};
    return g;
}

TEST(MatchResults, AGamePairCountsOnceBothItsGamesAreInWhateverTheOrder) {
    // Games 0-1 are engines 0 and 1, 2-3 are 0 and 2, 4-5 are 1 and 2.
    const std::vector<FinishedGame> games = {game(0, 2), game(1, 1), game(2, 0), game(3, 0), game(4, 2), game(5, 2)};
    const auto counts = [&](const std::vector<int>& order) {
        Scoreboard board = make_scoreboard(engine_pairs(Format::RoundRobin, 3), 3, true);
        for (const int i : order) add_game(board, games[static_cast<size_t>(i)]);
        return board;
    };
    const Scoreboard in_order = counts({0, 1, 2, 3, 4, 5});
    const Scoreboard mixed = counts({5, 2, 0, 4, 3, 1});
    for (const Scoreboard* board : {&in_order, &mixed}) {
        EXPECT_EQ(board->pairs[0].pairs, (PairCounts{0, 0, 0, 1, 0}));  // a win and a draw
        EXPECT_EQ(board->pairs[1].pairs, (PairCounts{1, 0, 0, 0, 0}));
        EXPECT_EQ(board->pairs[2].pairs, (PairCounts{0, 0, 0, 0, 1}));
        EXPECT_EQ(board->engines[0].wins, 1);
        EXPECT_EQ(board->engines[0].draws, 1);
        EXPECT_EQ(board->engines[0].losses, 2);
        EXPECT_EQ(board->engines[0].time_losses, 1);
        EXPECT_EQ(board->engines[0].forfeits[static_cast<int>(Ending::Time)], 1);
        EXPECT_EQ(board->engines[0].forfeits[static_cast<int>(Ending::Five)], 0);  // a loss to a five is no fault
        EXPECT_EQ(board->engines[2].over_budget, 4);  // one a game, as the second of its pairs
        // Every game has the same stones: all but one repeat another.
        EXPECT_EQ(board->repeats, 5);
    }
    // The half of a pair whose other game never came is in the games, not in the pairs.
    const Scoreboard half = counts({0, 1, 2});
    EXPECT_EQ(half.pairs[1].games.losses, 1);
    EXPECT_EQ(half.pairs[1].pairs, (PairCounts{}));
    EXPECT_FALSE(half.pair_closed);
}

TEST(MatchResults, AGameReadsBackFromItsJson) {
    const FinishedGame g = game(3, 0);
    FinishedGame back;
    std::string error;
    ASSERT_TRUE(game_from_json(Json::parse(game_json(g).dump()), back, error)) << error;
    EXPECT_EQ(game_json(back), game_json(g));
    EXPECT_EQ(back.task.engines[1], 2);
    EXPECT_EQ(back.result.ending, Ending::Time);
    EXPECT_EQ(back.result.winner, 1);
    ASSERT_EQ(back.result.moves.size(), 9u);
    EXPECT_EQ(back.result.moves[1].engine, 0);  // engine 2 moved first
    EXPECT_EQ(back.result.timing[0].time_losses, 1);

    Json broken = game_json(g);
    broken["moves"].push_back("99,99");
    EXPECT_FALSE(game_from_json(broken, back, error));
    EXPECT_EQ(error, "game 4: the moves are not well formed");

    // A loss on a forbidden point keeps its kind.
    FinishedGame lost = game(2, 0);
    lost.result.ending = Ending::Forbidden;
    lost.result.forbidden = Forbidden::DoubleFour;
    lost.result.detail = "played 8,0, a forbidden point: double four";
    const Json written = game_json(lost);
    EXPECT_EQ(written["ending"], "forbidden");
    EXPECT_EQ(written["forbidden"], "double four");
    ASSERT_TRUE(game_from_json(Json::parse(written.dump()), back, error)) << error;
    EXPECT_EQ(back.result.forbidden, Forbidden::DoubleFour);
    EXPECT_EQ(game_json(back), written);
    broken = written;
    broken["forbidden"] = "triple three";
    EXPECT_FALSE(game_from_json(broken, back, error));
    EXPECT_EQ(error, "game 3: the forbidden point's kind is not well formed");
}

TEST(MatchResults, TheRuleReadsBackAndShardsOfAnotherRuleAreRefused) {
    RunInfo run;
    run.format = Format::Match;
    run.engines.resize(2);
    run.config.rule = Rule::Renju;
    const Json written = run_json(run);
    EXPECT_EQ(written["settings"]["rule"], "renju");
    RunInfo back;
    std::string error;
    ASSERT_TRUE(run_from_json(written, back, error)) << error;
    EXPECT_EQ(back.config.rule, Rule::Renju);
    EXPECT_EQ(shard_mismatch(run, back), "");
    back.config.rule = Rule::Standard;
    EXPECT_EQ(shard_mismatch(run, back), "the rules differ");

    Json unknown = written;
    unknown["settings"]["rule"] = "caro";
    EXPECT_FALSE(run_from_json(unknown, back, error));
    EXPECT_EQ(error, "an unknown rule \"caro\"");
}

TEST(MatchResults, TheResultsFileIsValidJsonAfterEveryWrite) {
    const auto path = std::filesystem::temp_directory_path() / ("match_results_" + std::to_string(getpid()) + ".json");
    const auto read = [&] {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return Json::parse(text.str(), nullptr, false);
    };
    RunInfo run;
    run.format = Format::RoundRobin;
    run.engines.resize(3);
    JsonFile file;
    // A summary that grows, then shrinks again: the file stays whole either way.
    const Json summaries[] = {
        {{"state", "running"}}, {{"state", "running"}, {"pad", std::string(500, 'x')}}, {{"state", "finished"}}};
    ASSERT_TRUE(open_json(file, path.string(), run_json(run), summaries[0]));
    EXPECT_FALSE(read().is_discarded());
    for (int i = 0; i < 3; ++i) {
        const Json g = game_json(game(i, 2));
        update_json(file, &g, summaries[i % 2]);
        const Json j = read();
        ASSERT_FALSE(j.is_discarded()) << "after game " << i;
        EXPECT_EQ(j["games"].size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(j["summary"], summaries[i % 2]);
    }
    update_json(file, nullptr, summaries[2]);
    EXPECT_TRUE(close_json(file));
    const Json j = read();
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["summary"]["state"], "finished");
    EXPECT_EQ(j["games"].size(), 3u);
    RunInfo back;
    std::string error;
    EXPECT_TRUE(run_from_json(j, back, error)) << error;
    EXPECT_EQ(shard_mismatch(run, back), "");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace quintet::selfplay
