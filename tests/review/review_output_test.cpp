// What the review writes about one small game (White ignores Black's four, Black makes five):
// the annotated SGF, which reads back as the same game and can be reviewed again; the score
// graph, read by a strict XML parser; the JSON for programs; the summary.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "review_json.h"
#include "review_sgf.h"
#include "review_text.h"
#include "marks.h"
#include "score_graph.h"

namespace quintet::review {
namespace {

// Setup: Black's open three, White to move. 1 W blocks one end (an opening stone here),
// 2 B makes a four, 3 W plays elsewhere, 4 B makes five.
const char* const Record =
    "(;GM[4]SZ[15]PB[black player]PW[white player]RE[B+]AB[hh][hi][hj]AW[gi][ii]"
    ";W[hk]C[opening];B[hg]C[5 ms];W[mm];B[hf])";

// The review runs once for the whole suite and the tests only read its results, so a test that
// changed games_, reviews_ or options_ would change what the tests after it see.
class ReviewOutput : public testing::Test {
protected:
    // Googletest calls this once, before the first test of the fixture. An ASSERT that fails
    // leaves the function at once, so reviews_ is not indexed after a failed review.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(read_review_input(Record, 15, games_, error)) << error;
        options_.budgets.turn_ms = 30;
        ASSERT_TRUE(review_games(games_, options_, reviews_, error)) << error;
        // verdicts is indexed like record.moves, setup stones included: 5 setup stones and the 2
        // moves before it put move 3 at index 7. The tests below build on these two findings.
        ASSERT_TRUE(reviews_[0].verdicts[7].lets_in);
        ASSERT_TRUE(reviews_[0].verdicts[7].win_proven);
    }
    static std::vector<ReviewGame> games_;
    static std::vector<GameReview> reviews_;
    static ReviewOptions options_;
};
// Static data members need a definition outside the class; these start empty and SetUpTestSuite
// fills them.
std::vector<ReviewGame> ReviewOutput::games_;
std::vector<GameReview> ReviewOutput::reviews_;
ReviewOptions ReviewOutput::options_;

// Gives the first property of that name, or nullptr when the move has none. The pointer leads into
// m.markup, so it holds only while the record lives and that vector stays unchanged.
const sgf::Markup* markup(const sgf::RecordMove& m, const std::string& name) {
    for (const sgf::Markup& p : m.markup)
        if (p.name == name) return &p;
    return nullptr;
}

TEST_F(ReviewOutput, AnnotatedSgfReadsBackAsTheSameGameWithItsMarks) {
    const std::string text = annotated_sgf(games_, reviews_, options_.budgets);
    std::vector<sgf::GameRecord> read;
    std::string error;
    sgf::ReadOptions with_setup;
    // The original record holds its setup stones as moves 0 to 4, so the reader has to deliver
    // them as moves too, or the sizes and indices below would not match.
    with_setup.setup_stones = true;
    ASSERT_TRUE(sgf::read_games(text, read, error, with_setup)) << error << "\n" << text;
    ASSERT_EQ(read.size(), 1u);
    const sgf::GameRecord& original = games_[0].record;
    // The loop indexes both lists by i, so unequal lengths have to end the test here.
    ASSERT_EQ(read[0].moves.size(), original.moves.size());
    for (size_t i = 0; i < original.moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(match::point_text(read[0].moves[i].point), match::point_text(original.moves[i].point));
        EXPECT_EQ(read[0].moves[i].setup, original.moves[i].setup);
        EXPECT_EQ(read[0].moves[i].opening, original.moves[i].opening);
    }
    EXPECT_EQ(read[0].black, "black player");
    EXPECT_EQ(read[0].result, "B+");

    const std::vector<sgf::RecordMove>& moves = read[0].moves;
    // Index 6 is move 2. Its own comment, 5 ms, comes first and the review's lines follow. Only
    // the start is compared, since the engine's words after it depend on the run.
    EXPECT_EQ(moves[6].comment.rfind("5 ms\nreview: nothing proven\nengine: ", 0), 0u) << moves[6].comment;
    // Index 5 is move 1; with no engine score in it, the comment can be compared whole.
    EXPECT_EQ(moves[5].comment, "opening\nreview: an opening stone, not judged");
    EXPECT_EQ(markup(moves[5], "MA"), nullptr);  // no engine's choice against an opening stone
    ASSERT_NE(markup(moves[7], "BM"), nullptr);  // 3 W 12,12
    ASSERT_NE(markup(moves[7], "GB"), nullptr);  // from here Black wins
    ASSERT_NE(markup(moves[7], "LB"), nullptr);
    // The proof is one move long, so a single point carries a label: hf, numbered 1.
    EXPECT_EQ(markup(moves[7], "LB")->values, std::vector<std::string>{"hf:1"});
    EXPECT_NE(moves[7].comment.find("review: lets a forced win in: after it Black wins by force (proof: B 7,5 [hf]; 1 "
                                    "ply); after 7,5 [hf] instead the solver finds no forced win for Black (it "
                                    "searched every threat sequence)\nfrom move 3 Black wins by force (the proof "
                                    "above)\n"),
              std::string::npos)
        << moves[7].comment;
    // The win was proven from move 3 on, so the move that completes the five earns neither mark.
    EXPECT_EQ(markup(moves[8], "BM"), nullptr);  // 4 B 7,5, the five
    EXPECT_EQ(markup(moves[8], "GB"), nullptr);
    // Starting at 5 passes over the setup stones. facts.positions[i] is the position before
    // moves[i], so its engine move is the engine's choice in place of the stone played.
    for (size_t i = 5; i < moves.size(); ++i) {
        const sgf::Markup* ma = markup(moves[i], "MA");
        const std::optional<match::Point> engine = reviews_[0].facts.positions[i].engine.move;
        const bool differs = engine && match::point_text(*engine) != match::point_text(moves[i].point);
        // Checked in one direction only: an MA requires a different engine move, but a different
        // move without an MA passes, as on the opening stone.
        if (ma != nullptr) {
            EXPECT_TRUE(differs);
            EXPECT_EQ(ma->values, std::vector<std::string>{sgf_letters(*engine)});
        }
        // One score for one move: the engine's choice played shows no second score.
        if (!differs && engine) {
            EXPECT_EQ(moves[i].comment.find("\nplayed: "), std::string::npos) << moves[i].comment;
        }
    }

    // Reviewed again, the old review gives way to the new one instead of piling up.
    std::vector<ReviewGame> again;
    ASSERT_TRUE(read_review_input(text, 15, again, error)) << error;
    // The same reviews_ are written onto the reread game, so no new engine scores come in and the
    // text must match byte for byte. A review line kept from the first round would appear twice.
    EXPECT_EQ(annotated_sgf(again, reviews_, options_.budgets), text);
}

#ifdef QUINTET_PYTHON3_PATH
// Prints "proven <n> engine <m> flags <number>:<kind> ..." after checking that everything lies
// inside the picture, the points go from left to right, and the path data is well formed.
const char* const CheckGraph = R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
width, height = float(root.get('width')), float(root.get('height'))
def cls(e): return (e.get('class') or '').split()
proven = [e for e in root.iter() if e.tag.endswith('circle') and 'proven' in cls(e)]
engine = [e for e in root.iter() if e.tag.endswith('circle') and 'engine' in cls(e)]
for points in (proven, engine):
    xs = [float(p.get('cx')) for p in points]
    if xs != sorted(xs): print('points out of order'); sys.exit(1)
for p in root.iter('{http://www.w3.org/2000/svg}path'):
    d = p.get('d')
    if d != d.strip() or '  ' in d or not d.startswith('M'): print('path data', repr(d[:20])); sys.exit(1)
for e in root.iter():
    for a in ('x', 'cx', 'x1', 'x2'):
        if e.get(a) is not None and not 0 <= float(e.get(a)) <= width: print('outside', e.tag); sys.exit(1)
    for a in ('y', 'cy', 'y1', 'y2'):
        if e.get(a) is not None and not 0 <= float(e.get(a)) <= height: print('outside', e.tag); sys.exit(1)
flags = [g for g in root.iter() if 'flag' in cls(g)]
names = []
for g in flags:
    text = [t for t in g.iter('{http://www.w3.org/2000/svg}text')][0].text
    names.append(text + ':' + cls(g)[1])
print('proven %d engine %d flags %s' % (len(proven), len(engine), ' '.join(names)))
)";

TEST_F(ReviewOutput, ScoreGraphHasAPointForEachValuedPositionAndAFlagForEachMark) {
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("review-graph-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // Python opens them.
    std::ofstream(dir / "graph.svg") << score_graph_svg(games_[0], reviews_[0], options_.budgets);
    std::ofstream(dir / "check.py") << CheckGraph;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(start_child(child, {QUINTET_PYTHON3_PATH, (dir / "check.py").string(), (dir / "graph.svg").string()},
                            {}, error))
        << error;
    close_child_input(child);
    const auto deadline = ChildClock::now() + std::chrono::seconds(20);
    // The output is read to its end before the wait, since a child blocked on a full pipe would
    // not exit. Both steps share one deadline of 20 seconds.
    ASSERT_TRUE(read_child_to_end(child, deadline));
    ASSERT_TRUE(wait_for_child(child, deadline));
    size_t proven = 0, engine = 0;
    // k counts the stones placed: from 5, the setup alone, to 9, after the five, which makes five
    // positions. The engine points are counted here rather than fixed in the test.
    for (size_t k = games_[0].setup; k <= games_[0].record.moves.size(); ++k) {
        if (proven_winner(games_[0], reviews_[0].facts, k) != 0) ++proven;
        const BlackView v = black_view(games_[0], reviews_[0].facts, k, false);
        if (v.engine_winner != 0 || v.black_score) ++engine;
    }
    EXPECT_EQ(proven, 2u);  // after move 3, and the five
    // A failed check in the script prints another line, so this one comparison covers the layout
    // checks as well as the counts. The flag is its text, 3, joined to its second class name,
    // mistake.
    EXPECT_EQ(child.out_buffer,
              "proven " + std::to_string(proven) + " engine " + std::to_string(engine) + " flags 3:mistake\n")
        << child.err_text;
    std::filesystem::remove_all(dir);
}
#endif

TEST_F(ReviewOutput, JsonHoldsTheMovesThePositionsAndTheLines) {
    // Dumped and parsed again, so that the checks see what a program reading the text would see.
    const nlohmann::json doc = nlohmann::json::parse(review_document(games_, reviews_, options_).dump());
    ASSERT_EQ(doc["games"].size(), 1u);
    const nlohmann::json& game = doc["games"][0];
    EXPECT_EQ(game["size"], 15);
    EXPECT_EQ(game["winner"], "B");
    EXPECT_EQ(game["setup"].size(), 5u);
    ASSERT_EQ(game["moves"].size(), 4u);
    // There is one position more than there are moves: one before each move and one after the
    // last, so positions[k] is the board after k moves.
    ASSERT_EQ(game["positions"].size(), 5u);
    // Setup stones are listed apart in the JSON, so move 3 is at index 2 here, not at index 7 as
    // in verdicts.
    const nlohmann::json& third = game["moves"][2];
    EXPECT_EQ(third["number"], 3);
    EXPECT_EQ(third["colour"], "W");
    EXPECT_EQ(third["sgf"], "mm");
    EXPECT_EQ(third["marks"], nlohmann::json::array({"lets_in", "win_proven"}));
    ASSERT_EQ(third["says"].size(), 2u);
    EXPECT_EQ(third["says"][1], "from move 3 Black wins by force (the proof above)");
    EXPECT_EQ(third["mistake"], true);
    EXPECT_EQ(third["played_score"], "loss");
    EXPECT_EQ(third["line"], nlohmann::json::parse(R"([{"x":7,"y":5,"sgf":"hf","colour":"B"}])"));
    // The point that completes Black's five is also the one where White could have blocked, so the
    // line and the alternative both name hf.
    EXPECT_EQ(third["alternative"]["sgf"], "hf");
    EXPECT_EQ(game["moves"][0]["opening"], true);
    EXPECT_EQ(game["moves"][0]["engine_move"], nullptr);
    EXPECT_EQ(game["moves"][3]["marks"], nlohmann::json::array());  // the five: the win was proven already
    EXPECT_EQ(game["positions"][3]["win"], "yes");                  // Black to move after 3 W 12,12
    EXPECT_EQ(game["positions"][3]["plies"], 1);
    EXPECT_EQ(game["positions"][3]["proven_winner"], "B");
    EXPECT_EQ(game["positions"][3]["win_proven"], "B");
    // After two moves White can still block at hf, so nothing is proven yet.
    EXPECT_EQ(game["positions"][2]["win_proven"], nullptr);
    EXPECT_EQ(game["positions"][4]["proven_winner"], "B");  // the five
    // The game is over after the five, so there is no engine move to give.
    EXPECT_EQ(game["positions"][4]["engine"]["move"], nullptr);
    for (const nlohmann::json& p : game["positions"]) {
        // A proven winner or the engine's opinion, never both.
        EXPECT_FALSE(!p["proven_winner"].is_null() && !p["black_score"].is_null());
        EXPECT_FALSE(!p["proven_winner"].is_null() && !p["engine_winner"].is_null());
    }
}

TEST_F(ReviewOutput, SummaryNamesTheMarkedMovesWithTheirLines) {
    // With false only marked moves get a line, which the checks for the absent moves 2 and 4 rely
    // on.
    const std::string text = review_text(games_, reviews_, false);
    EXPECT_EQ(text.rfind("game 1: Black black player, White white player; 15x15; B+, Black made five at move 4; 4 "
                         "moves after 5 setup stones\n",
                         0),
              0u)
        << text;
    // The entry for move 3 is checked in two pieces, because the engine's score stands between
    // them and is not fixed.
    EXPECT_NE(text.find("\n  3. W 12,12 [mm]  lets a forced win in; the win is proven from here; engine 7,5 [hf], "),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(", played lost (proven)\n      lets a forced win in: after it Black wins by force (proof: B 7,5 "
                  "[hf]; 1 ply); after 7,5 [hf] instead the solver finds no forced win for Black (it searched "
                  "every threat sequence)\n      from move 3 Black wins by force (the proof above)\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("  4. B"), std::string::npos) << text;  // the five was no mark
    EXPECT_NE(text.find("\n  proven mistakes: Black 0, White 1; "), std::string::npos) << text;
    EXPECT_EQ(text.find("  2. B"), std::string::npos) << text;  // unmarked moves only with every_move
    // The same review with every move asked for does list move 2, so its absence above comes from
    // the choice of moves and not from a lost entry.
    EXPECT_NE(review_text(games_, reviews_, true).find("\n  2. B 7,6 [hg]; "), std::string::npos);
}

}  // namespace
}  // namespace quintet::review
