// Exchanges with the built engine over pipes: each case starts a fresh process,
// writes its lines, compares every reply line exactly, then closes stdin (or
// waits for the engine to leave by itself) and requires exit status 0, no
// further stdout and an empty stderr.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_process.h"

namespace quintet::test {
namespace {

// How long the test waits for a reply or an exit: only a hung engine takes this long, also on a
// loaded machine, under the sanitizers or under wine.
constexpr int ReplyTimeoutMs = 120000;
constexpr int ExitTimeoutMs = 60000;
// QUINTET_VERSION is the project version, as the build gives it to the engine.
const std::string About = R"(name="quintet", version=")" QUINTET_VERSION R"(", author="quintet authors", country="-")";

// An expected reply is either the exact line or a move pattern: "move" followed by
// points the move must avoid. A pattern also rejects every point the engine
// answered earlier in the same case (no case frees one of those and then
// expects the engine to take it), and accepts only "x,y" on the board.
struct Exchange {
    std::string send;
    std::vector<std::string> expect;
    bool ends_input = false;  // send the text without a line end, then close stdin
};

struct ProtocolCase {
    std::string name;
    std::vector<Exchange> steps;
    int board_size = 15;       // the size a move pattern is checked against
    bool ends_itself = false;  // the engine must exit before stdin is closed
};

using Point = std::pair<int, int>;

bool parse_point(const std::string& text, Point& p) {
    size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != comma && (text[i] < '0' || text[i] > '9')) return false;
    }
    if (comma > 2 || text.size() - comma - 1 > 2) return false;
    p = {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
    return true;
}

// Empty when `line` fits the pattern; else why it does not.
std::string check_move(const std::string& line, const std::string& pattern, int size, const std::set<Point>& taken) {
    Point p;
    if (!parse_point(line, p)) return "not a move";
    if (p.first >= size || p.second >= size) return "off the board";
    if (taken.count(p) != 0) return "an occupied point";
    std::istringstream avoid(pattern.substr(4));
    std::string word;
    while (avoid >> word) {
        Point q;
        if (parse_point(word, q) && q == p) return "an occupied point";
    }
    return "";
}

void run_case(const ProtocolCase& c) {
    EngineProcess engine;
    std::string error;
    ASSERT_TRUE(start_engine(engine, engine_path(), error)) << error;
    // A short turn budget keeps every searched reply quick.
    ASSERT_TRUE(send_text(engine, "INFO timeout_turn 500\n", ReplyTimeoutMs));

    std::set<Point> engine_moves;
    for (const Exchange& step : c.steps) {
        SCOPED_TRACE("after sending: " + step.send.substr(0, 120));
        ASSERT_TRUE(send_text(engine, step.ends_input ? step.send : step.send + "\n", ReplyTimeoutMs))
            << "the engine stopped reading";
        if (step.ends_input) close_input(engine);
        for (const std::string& want : step.expect) {
            const auto got = read_line(engine, ReplyTimeoutMs);
            ASSERT_TRUE(got.has_value()) << "no reply, expected " << want;
            if (want.rfind("move", 0) == 0) {
                const std::string why = check_move(*got, want, c.board_size, engine_moves);
                EXPECT_EQ(why, "") << "reply " << *got << " for pattern " << want;
            } else {
                EXPECT_EQ(*got, want);
            }
            Point p;
            if (parse_point(*got, p)) engine_moves.insert(p);
        }
    }
    if (!c.ends_itself) close_input(engine);
    const ExitStatus status = wait_for_exit(engine, ExitTimeoutMs);
    EXPECT_TRUE(status.exited) << "still running or killed by signal " << status.signal;
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(engine.out_buffer, "") << "output nobody asked for";
    EXPECT_EQ(engine.err_text, "") << "the engine wrote to stderr";
}

// A 6 x 6 board filled without any line of five: even rows AABBAA, odd rows
// BBAABB. The stones alternate A, B in scan order, as a BOARD block places them,
// so the last stone is the B on 5,5.
std::vector<std::string> full_six_board_words() {
    std::vector<std::string> a, b;
    for (int x = 0; x < 6; ++x) {
        const char* row = x % 2 == 0 ? "AABBAA" : "BBAABB";
        for (int y = 0; y < 6; ++y) {
            const std::string p = std::to_string(x) + "," + std::to_string(y);
            (row[y] == 'A' ? a : b).push_back(p);
        }
    }
    std::vector<std::string> words;
    for (size_t i = 0; i < a.size(); ++i) {
        words.push_back(a[i] + ",1");
        words.push_back(b[i] + ",2");
    }
    return words;
}

std::string board_block(const std::vector<std::string>& words) {
    std::string text = "BOARD\n";
    for (const auto& w : words) text += w + "\n";
    return text + "DONE";
}

// Long runs of junk that can never spell a command word.
std::string garbage_line() {
    std::string line;
    const char junk[] = "qzjv#%,;:1290";
    for (int i = 0; i < 150000; ++i) line += (i % 7 == 6) ? ' ' : junk[(i * 5 + i / 3) % 13];
    line += ' ';
    line += std::string(100000, 'q');
    return line;
}

std::vector<ProtocolCase> protocol_cases() {
    const std::vector<std::string> full = full_six_board_words();
    std::vector<std::string> all_but_last(full.begin(), full.end() - 1);

    return {
        {"StartAcceptsSixToThirty",
         {{"START 5", {"ERROR"}},
          {"START 6", {"OK"}},
          {"BEGIN", {"3,3"}},
          {"START 30", {"OK"}},
          {"BEGIN", {"15,15"}},
          // Out of range still resets the game but keeps the size: the centre of 30 again.
          {"START 31", {"ERROR"}},
          {"BEGIN", {"15,15"}},
          {"START 0", {"ERROR"}},
          {"START -20", {"ERROR"}},
          {"BEGIN", {"15,15"}}}},
        {"CommandWordsIgnoreCase",
         {{"start 20", {"OK"}}, {"Begin", {"10,10"}}, {"rEsTaRt", {"OK"}}, {"bEgIn", {"10,10"}}, {"about", {About}}}},
        {"WholeWordsOnly",
         {{"STARTX 20", {}}, {"STAR 20", {}}, {"BEGINNING", {}}, {"HELLO WORLD", {}}, {"BEGIN", {"7,7"}}}},
        {"RestartClearsTheBoard", {{"BEGIN", {"7,7"}}, {"RESTART", {"OK"}}, {"BEGIN", {"7,7"}}}},
        {"About", {{"ABOUT", {About}}}},
        {"BoardLastCodeOneWaitsForTheNextCommand",
         {{"BOARD\n7,7,1\n8,8,2\n9,9,1\nDONE", {}}, {"BEGIN", {"move 7,7 8,8 9,9"}}, {"TURN 8,8", {"ERROR"}}}},
        {"BoardLastCodeTwoAnswersAtOnce", {{"BOARD\n7,7,1\n8,8,2\nDONE", {"move 7,7 8,8"}}}},
        {"EmptyBoardBlockLeavesTheBoardEmpty", {{"BEGIN", {"7,7"}}, {"BOARD\nDONE", {}}, {"BEGIN", {"7,7"}}}},
        {"BoardBadWordInTheMiddle",
         {{"BOARD\n7,7,1\n15,0,2\n8,8,2\nDONE", {"ERROR", "move 7,7 8,8"}},
          {"TURN 7,7", {"ERROR"}},
          {"TURN 8,8", {"ERROR"}}}},
        // Only 3,3 is accepted, so taking it back empties the board.
        {"BoardMalformedWords",
         {{"BOARD\n3,3,1\n7,7\n7,7,1,2\na,b,1\n7,7,3\n7,7,0\n7,7,1x\n-1,7,1\n7,15,1\ndone\nDONE",
           {"ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR", "ERROR"}},
          {"TAKEBACK 0,0", {"7,7"}}}},
        {"BoardDuplicatePoint", {{"BOARD\n7,7,1\n8,8,2\n7,7,2\n9,9,2\nDONE", {"ERROR", "move 7,7 8,8 9,9"}}}},
        // A refused TURN must neither place a stone nor let the engine move:
        // taking back the one stone leaves the board empty, so the centre comes back.
        {"TurnOutOfRange",
         {{"TURN 15,3", {"ERROR"}},
          {"TURN 3,15", {"ERROR"}},
          {"TURN -1,3", {"ERROR"}},
          {"BEGIN", {"7,7"}},
          {"BOARD\n3,3,1\nDONE", {}},
          {"TURN 15,3", {"ERROR"}},
          {"TAKEBACK 0,0", {"7,7"}}}},
        {"TurnOnOccupiedPoint",
         {{"BOARD\n7,7,1\nDONE", {}},
          {"TURN 7,7", {"ERROR"}},
          {"TAKEBACK 0,0", {"7,7"}},
          {"TURN 7,7", {"ERROR"}},
          {"TURN 8,8", {"move 8,8"}}}},
        {"TakebackOnEmptyBoardAnswersTheCentre", {{"TAKEBACK 0,0", {"7,7"}}, {"TURN 7,7", {"ERROR"}}}},
        // The point named is only range-checked: 10,10 (the last stone) goes, 3,3 stays.
        // Roots lie next to stones, so the reply is next to 3,3, never 10,10.
        {"TakebackUndoesTheMostRecentStone",
         {{"BOARD\n3,3,1\n10,10,1\nDONE", {}},
          {"TAKEBACK 3,3", {"move 3,3 10,10"}},
          {"TURN 3,3", {"ERROR"}},
          {"TURN 10,10", {"move 3,3 10,10"}},
          {"RESTART", {"OK"}},
          {"BEGIN", {"7,7"}},
          {"TAKEBACK 14,14", {"7,7"}}}},
        {"TakebackOutOfRange", {{"BOARD\n3,3,1\nDONE", {}}, {"TAKEBACK 15,0", {"ERROR"}}, {"TAKEBACK 0,0", {"7,7"}}}},
        {"EndExitsWithoutAReply", {{"START 15", {"OK"}}, {"END", {}}}, 15, true},
        {"EndAfterPendingBoard", {{"BOARD\n7,7,1\nDONE", {}}, {"END", {}}}, 15, true},
        {"EndOfInputWhenIdle", {{"START 15", {"OK"}}}},
        {"EndOfInputInsideBoardBlock", {{"BOARD\n7,7,1", {}}}},
        {"EndOfInputAfterStart", {{"START", {}}}},
        {"EndOfInputInsidePoint", {{"TURN 7,", {}}}},
        {"EndOfInputAfterInfoKey", {{"INFO timeout_turn", {}}}},
        {"UnreadableNumberOnTheLastUnendedLine", {{"START abc", {"ERROR"}, true}}},
        // Each refused line is dropped whole: the BEGIN behind the bad number never runs.
        // 4294967311 is 2^32 + 15 and 4294967303 is 2^32 + 7: they must not wrap.
        {"MalformedNumbers",
         {{"START 20", {"OK"}},
          {"START abc BEGIN", {"ERROR"}},
          {"START 99999999999 BEGIN", {"ERROR"}},
          {"START 4294967311", {"ERROR"}},
          {"BEGIN", {"10,10"}},
          {"TURN a,b BEGIN", {"ERROR"}},
          {"TURN 7,x BEGIN", {"ERROR"}},
          {"TURN 99999999999,7", {"ERROR"}},
          {"TURN 7,4294967303", {"ERROR"}},
          {"TAKEBACK x,y BEGIN", {"ERROR"}},
          {"TAKEBACK 99999999999,0", {"ERROR"}},
          {"TURN 10,10", {"ERROR"}},
          {"TAKEBACK 0,0", {"10,10"}}}},
        // An unreadable START number changes nothing, not even the stones;
        // an out-of-range one resets the game.
        {"StartWithBadNumberKeepsTheGame",
         {{"BOARD\n7,7,1\nDONE", {}},
          {"START abc", {"ERROR"}},
          {"TURN 7,7", {"ERROR"}},
          {"START 5", {"ERROR"}},
          {"BEGIN", {"7,7"}}}},
        // An unknown key (case counts) reads no value, so the value runs as a command;
        // a known key takes its value, and a bad one costs the rest of the line.
        {"InfoKeysAndValues",
         {{"INFO bogus 500", {}},
          {"INFO bogus restart", {"OK"}},
          {"INFO Timeout_turn begin", {"7,7"}},
          {"INFO timeout_turn begin", {}},
          {"INFO timeout_turn abc restart", {}},
          {"INFO time_left x restart", {}},
          {"INFO max_memory 99999999999 restart", {}},
          {"INFO time_left 99999999999 restart", {"OK"}},
          {"INFO timeout_match 600000 rule 1 restart", {"OK"}},
          {"INFO folder restart", {}},
          {"INFO game_type 1", {}},
          {"BEGIN", {"7,7"}}}},
        // After START 20 the engine sees the whole 20 x 20 board: it blocks the open three
        // 17,5..17,7 near the far edge and then, forced, the four it grows into. No search
        // reaches the clock (ten minutes a move, a match clock of days), so each ends at its
        // last depth, however busy the machine.
        {"StartTwentyReachesTheFarEdges",
         {{"START 20", {"OK"}},
          {"INFO timeout_turn 600170", {}},
          {"INFO time_left 1000000000", {}},
          {"TURN 17,5", {"18,5"}},
          {"TURN 17,6", {"18,6"}},
          {"TURN 17,7", {"17,4"}},
          {"TURN 17,8", {"17,9"}}},
         20},
        {"CrLfLineEnds",
         {{"START 20\r\nBEGIN\r", {"OK", "10,10"}},
          {"BOARD\r\n3,3,1\r\nDONE\r", {}},
          {"TAKEBACK 0,0\r", {"10,10"}},
          {"TURN 10,10\r", {"ERROR"}},
          {"START abc\r", {"ERROR"}},
          {"INFO bogus restart\r", {"OK"}},
          {"ABOUT\r", {About}}}},
        {"GarbageIsIgnored",
         {{garbage_line(), {}},
          {"\xff\xfe\x80 caf\xc3\xa9 \x01\x7f start\xc3\xa9 20 \xe2\x80\x8b"
           "BEGIN",
           {}},
          {"BEGIN", {"7,7"}}}},
        // Full boards: the engine has no move and says ERROR; the position stays
        // in step, so taking back the last stone leaves 5,5 as the only reply.
        {"FullBoardFromBlock", {{"START 6", {"OK"}}, {board_block(full), {"ERROR"}}, {"TAKEBACK 0,0", {"5,5"}}}, 6},
        {"FullBoardByTurn",
         {{"START 6", {"OK"}}, {board_block(all_but_last), {}}, {"TURN 5,5", {"ERROR"}}, {"TAKEBACK 0,0", {"5,5"}}},
         6},
    };
}

void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

struct ProtocolExchange : ::testing::TestWithParam<ProtocolCase> {};

TEST_P(ProtocolExchange, RepliesExactly) { run_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Engine, ProtocolExchange, ::testing::ValuesIn(protocol_cases()),
                         [](const ::testing::TestParamInfo<ProtocolCase>& param_info) {
                             return param_info.param.name;
                         });

}  // namespace
}  // namespace quintet::test
