// The browser edition's session: protocol text fed in pieces, as the page's worker passes
// it on, must give the replies the command loop gives the same text in one stream, each
// as soon as its command is complete, none twice.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "protocol/brain_loop.h"
#include "protocol/settings.h"
#include "test_support.h"
#include "web_session.h"

namespace quintet::web {
namespace {

// Every move is answered without a search (a budget below zero: the best-ordered
// candidate), so replies do not depend on the clock.
constexpr const char* NoSearch = "INFO timeout_turn 150\n";

std::string whole(const std::string& text) {
    test::fresh_engine_state();
    BrainLoop loop;
    std::istringstream in(text);
    std::ostringstream out;
    run_brain_loop(loop, in, out);
    return out.str();
}

// The output after each piece.
std::vector<std::string> in_pieces(const std::vector<std::string>& pieces) {
    test::fresh_engine_state();
    Session session;
    std::vector<std::string> outputs;
    for (const std::string& piece : pieces) {
        std::ostringstream out;
        feed(session, piece, out);
        outputs.push_back(out.str());
    }
    return outputs;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& p : parts) all += p;
    return all;
}

struct PieceCase {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<std::string> outputs;  // "?" stands for one move line, checked against the whole run
};

TEST(WebSession, AnswersEachCommandOnceItsInputIsComplete) {
    const PieceCase cases[] = {
        {"a line without its end waits", {"START 15", "\n"}, {"", "OK\n"}},
        {"a word cut in two", {"STA", "RT 15\n"}, {"", "OK\n"}},
        {"an argument on the next piece", {"START\n", "15\n"}, {"", "OK\n"}},
        {"a point cut at its separator", {std::string(NoSearch) + "START 15\nTURN 7,\n", "8\n"}, {"OK\n", "?"}},
        {"a BOARD block over three pieces, its refused stones answered once, at once",
         {std::string(NoSearch) + "START 15\nBOARD\n7,7,1\n9,9,9\n", "8,8,2\n7,7,2\nx\n", "DONE\n"},
         {"OK\nERROR\n", "ERROR\nERROR\n", "?"}},
        {"a block whose last code is 1 is placed when the next command comes",
         {std::string(NoSearch) + "BOARD\n7,7,1\n8,8,1\nDONE\n", "BEGIN\n"},
         {"", "?"}},
        {"an unreadable number drops the rest of its line", {"START abc BEGIN\n", "RESTART\n"}, {"ERROR\n", "OK\n"}},
        {"lines may end in CR LF", {"START 15\r\n", "ABOUT\r\n"}, {"OK\n", std::string(AboutLine) + "\n"}},
        {"END ends the session", {"START 15\nEND\nRESTART\n", "START 15\n"}, {"OK\n", ""}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> outputs = in_pieces(c.pieces);
        const std::string expected_all = whole(joined(c.pieces));
        EXPECT_EQ(joined(outputs), expected_all);
        ASSERT_EQ(outputs.size(), c.outputs.size());
        for (size_t i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE("after piece " + std::to_string(i + 1));
            const std::string& want = c.outputs[i];
            if (want.ends_with("?")) {
                // Whatever came before, then exactly one move line.
                const std::string before = want.substr(0, want.size() - 1);
                ASSERT_TRUE(outputs[i].starts_with(before)) << outputs[i];
                const std::string move = outputs[i].substr(before.size());
                EXPECT_EQ(std::count(move.begin(), move.end(), '\n'), 1) << move;
                EXPECT_NE(move.find(','), std::string::npos) << move;
            } else {
                EXPECT_EQ(outputs[i], want);
            }
        }
    }
}

TEST(WebSession, FeedReportsTheEndAndReadsNoMore) {
    test::fresh_engine_state();
    Session session;
    std::ostringstream out;
    EXPECT_TRUE(feed(session, "START 15\n", out));
    EXPECT_TRUE(feed(session, "INFO max_memory 60000000\nEN", out));
    EXPECT_TRUE(feed(session, "D\n", out) == false);
    EXPECT_FALSE(feed(session, "START 20\n", out));
    EXPECT_EQ(out.str(), "OK\n");
    EXPECT_EQ(settings.working_set_limit, limit_for_max_memory(60000000));
    EXPECT_EQ(settings.board_size, 15);
}

// A session with every kind of command and refusal, cut into two pieces at every byte and
// into single bytes: the replies are the whole run's, in the same order.
TEST(WebSession, AnyCutGivesTheWholeRunsReplies) {
    const std::string session_text = std::string(NoSearch) +
                                     "start 15\nBEGIN\nTURN 8,8\nBOARD\n7,7,1\n1,1,9\n8,8,2\nDONE\nTAKEBACK 3,3\n"
                                     "INFO max_memory 60000000\nSTART\n20\nTURN a,b c\nTURN 30,1\nBOARD\n10,10,1\n"
                                     "DONE\nBEGIN\nINFO folder\nx\nABOUT\nEND\nRESTART\n";
    const std::string expected = whole(session_text);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 11) << expected;
    for (size_t cut = 1; cut < session_text.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        ASSERT_EQ(joined(in_pieces({session_text.substr(0, cut), session_text.substr(cut)})), expected);
    }
    std::vector<std::string> bytes;
    for (const char c : session_text) bytes.emplace_back(1, c);
    EXPECT_EQ(joined(in_pieces(bytes)), expected);
}

}  // namespace
}  // namespace quintet::web
