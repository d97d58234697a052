// INFO show_detail over the protocol: the engine tells each finished iteration of
// a searched turn in a MESSAGE line before its move, and with the lines dropped
// the session is the same as without them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_process.h"

namespace quintet::test {
namespace {

// Only a hung engine makes the test wait this long, also under the sanitizers.
constexpr int ReplyTimeoutMs = 300000;

// Each command and the number of reply lines it gets without show_detail. No search
// reaches the clock (ten minutes a move, a match clock of days), so every search ends
// at its last depth and the moves do not depend on the machine's speed or load.
struct Command {
    const char* text;
    int replies;
};
const Command Session[] = {
    {"START 15", 1},
    {"INFO timeout_turn 600170", 0},
    {"INFO time_left 1000000000", 0},
    {"BEGIN", 1},  // the centre, without a search
    {"TURN 8,8", 1},
    {"TAKEBACK 8,8", 1},
    {"RESTART", 1},
    {"BOARD\n7,7,1\n8,8,2\nDONE", 1},
};

struct Reply {
    std::vector<std::string> messages;  // the MESSAGE lines before it
    std::string line;
};

std::vector<Reply> run_session(bool show_detail) {
    EngineProcess engine;
    std::string error;
    EXPECT_TRUE(start_engine(engine, engine_path(), error)) << error;
    if (show_detail) {
        EXPECT_TRUE(send_text(engine, "INFO show_detail 1\n", ReplyTimeoutMs));
    }
    std::vector<Reply> replies;
    for (const Command& command : Session) {
        EXPECT_TRUE(send_text(engine, std::string(command.text) + "\n", ReplyTimeoutMs));
        for (int i = 0; i < command.replies; ++i) {
            Reply reply;
            for (;;) {
                const auto line = read_line(engine, ReplyTimeoutMs);
                if (!line) {
                    ADD_FAILURE() << "no reply to " << command.text;
                    return replies;
                }
                if (line->rfind("MESSAGE ", 0) != 0) {
                    reply.line = *line;
                    break;
                }
                reply.messages.push_back(*line);
            }
            replies.push_back(reply);
        }
    }
    close_input(engine);
    EXPECT_TRUE(wait_for_exit(engine, ReplyTimeoutMs).exited);
    EXPECT_EQ(engine.out_buffer, "");
    return replies;
}

TEST(SearchDetail, MessagesComeBeforeTheMoveAndChangeNothing) {
    const std::vector<Reply> plain = run_session(false);
    const std::vector<Reply> detailed = run_session(true);
    ASSERT_EQ(plain.size(), detailed.size());
    int searched_turns = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("reply " + std::to_string(i) + ": " + detailed[i].line);
        EXPECT_EQ(detailed[i].line, plain[i].line);
        EXPECT_TRUE(plain[i].messages.empty());
        const std::vector<std::string>& messages = detailed[i].messages;
        if (messages.empty()) continue;
        ++searched_turns;
        int last_depth = 0;
        long long last_nodes = 0;
        std::string last_best;
        for (const std::string& m : messages) {
            int depth = 0, x = -1, y = -1;
            char score[16] = {};
            long long nodes = 0, ms = -1, nps = -1;
            ASSERT_EQ(std::sscanf(m.c_str(), "MESSAGE depth %d score %15s best %d,%d nodes %lld ms %lld nps %lld",
                                  &depth, score, &x, &y, &nodes, &ms, &nps),
                      7)
                << m;
            if (last_depth != 0) {
                EXPECT_EQ(depth, last_depth + 1) << m;
            }
            EXPECT_GE(nodes, last_nodes) << m;
            EXPECT_EQ(nps, nodes * 1000 / (ms > 1 ? ms : 1)) << m;
            last_depth = depth;
            last_nodes = nodes;
            last_best = std::to_string(x) + "," + std::to_string(y);
        }
        EXPECT_GE(messages.size(), 3u) << "a roomy search runs several iterations";
        EXPECT_EQ(last_best, detailed[i].line) << "the last iteration's best is the move played";
    }
    // BEGIN on the empty board (the reply after START's) is not searched; TURN,
    // TAKEBACK and the block are.
    EXPECT_EQ(searched_turns, 3);
    EXPECT_TRUE(detailed[1].messages.empty());
}

}  // namespace
}  // namespace quintet::test
