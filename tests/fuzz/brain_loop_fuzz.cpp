// Coverage-guided fuzz target for the command loop: arbitrary bytes go to
// run_brain_loop in-process and every reply is checked as it is written.
//
// The first byte of an input picks the clock (a turn budget of at most 2 ms and a
// match clock on either side of the 200 ms margin and of the 5 s stage rule);
// the rest is the protocol text. The clock keys are defused in that text so no
// input can raise the budget and make the run slow.
//
// What a run must show, or the target aborts:
// - every output line is "OK", "ERROR", the ABOUT line, a move "x,y" (plain
//   decimal) on the board size in force, or, after INFO show_detail, a
//   well-formed MESSAGE line whose best move is an empty point;
// - a move names an empty point: empty when it is printed before being played
//   (TURN, TAKEBACK), or the stone just played and on the board once (BEGIN);
//   under renju (INFO rule 4) no move of Black's is a point forbidden to it;
//   a move printed before being played is the next stone on the stack before
//   the loop reads on;
// - every reply is flushed before the loop reads more input;
// - after each reply, the position's cells hold exactly the stones of its move
//   stack, colours alternating from +1, no point twice, counts and side to move
//   agreeing; when the loop returns, the position equals one rebuilt by playing
//   its move stack on an empty board (hash, summaries, proximity, line rows);
// - no search state is left behind (node list stack empty, threat ply back to 1)
//   and the clock settings are the ones the harness chose;
// - no single reply takes a second or more (the budget is a few milliseconds).
//
// Only the first few moves of an input are searched with the budget chosen;
// after them the budget is 0 ms and the turn driver plays its first candidate.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "position/position.h"
#include "position/rules.h"
#include "protocol/brain_loop.h"
#include "protocol/settings.h"
#include "protocol/turn_clock.h"
#include "search/alpha_beta.h"
#include "search/search_state.h"
#include "search/node_lists.h"
#include "search/search_tables.h"
#include "threats/threat_search.h"

namespace {

using namespace quintet;

// timeout_turn values, weighted to budgets that search nothing (-70 and 0 ms)
// or little (1 and 2 ms): the timed searches take nearly all of the run time,
// and more of them would cost executions, not paths.
constexpr int32_t TurnTimeouts[] = {100, 170, 170, 170, 170, 171, 171, 172};
// time_left values: at and past the 200 ms margin, inside the 5 s stage rule, roomy.
constexpr int64_t TimesLeft[] = {0, 200, 201, 4000, 100000};
constexpr const char* ClockKeys[] = {"timeout_turn", "time_left", "timeout_match"};
constexpr int64_t SlowReplyMs = 1000;
// After this many moves an input searches no more: the budget drops to 0 ms (as
// INFO timeout_turn 170 would set it), so that a long input costs a few timed
// searches, not hundreds.
constexpr int TimedMoves = 3;

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "brain_loop_fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

// The cheap checks, run after every reply: cells against the move stack.
void check_stones(const Position& pos) {
    const size_t count = pos.move_stack.size();
    if (static_cast<size_t>(pos.move_count) != count || pos.threat_stack.size() != count) {
        fail("move_count, move_stack and threat_stack disagree");
    }
    if (pos.side_to_move != (count % 2 == 0 ? 1 : -1)) fail("side to move does not follow the stone count");
    static int32_t expected[BoardStride][BoardStride];
    std::memset(expected, 0, sizeof expected);
    const int n = settings.board_size;
    for (size_t i = 0; i < count; ++i) {
        const Move m = pos.move_stack[i];
        if (m.x < 0 || m.x >= n || m.y < 0 || m.y >= n) fail("a stone off the board");
        if (expected[m.x][m.y] != 0) fail("a point played twice", std::to_string(m.x) + "," + std::to_string(m.y));
        expected[m.x][m.y] = i % 2 == 0 ? 1 : -1;
    }
    if (std::memcmp(expected, pos.cells, sizeof expected) != 0) fail("cells differ from the move stack");
}

// The full check, run when the loop returns: the incremental state equals a rebuild.
void check_rebuild(const Position& pos) {
    check_stones(pos);
    auto rebuilt = std::make_unique<Position>();
    clear(*rebuilt);
    for (const Move m : pos.move_stack) make_move(*rebuilt, m.x, m.y);
    if (pos.hash != rebuilt->hash) fail("hash differs from a rebuild");
    if (!(pos.threats[0] == rebuilt->threats[0]) || !(pos.threats[1] == rebuilt->threats[1])) {
        fail("threat summaries differ from a rebuild");
    }
    for (size_t i = 0; i < pos.threat_stack.size(); ++i) {
        if (!(pos.threat_stack[i] == rebuilt->threat_stack[i])) fail("threat stack differs from a rebuild");
    }
    if (std::memcmp(pos.proximity, rebuilt->proximity, sizeof pos.proximity) != 0) {
        fail("proximity differs from a rebuild");
    }
    if (std::memcmp(&pos.lines, &rebuilt->lines, sizeof pos.lines) != 0) fail("line rows differ from a rebuild");
}

bool parse_coordinate(const std::string& text, int& value) {
    if (text.empty() || text.size() > 2) return false;
    if (text.size() == 2 && text[0] == '0') return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Under renju the engine never plays a point forbidden to Black: judged on the position
// before the move (the stone taken off again when it was played before being printed).
void check_not_forbidden(const Position& pos, int x, int y, bool played, const std::string& line) {
    if (settings.rule != Rule::Renju) return;
    static int32_t cells[BoardStride][BoardStride];
    std::memcpy(cells, pos.cells, sizeof cells);
    if (played) {
        if (cells[x][y] != 1) return;
        cells[x][y] = 0;
    } else if (pos.side_to_move != 1) {
        return;
    }
    const Forbidden kind =
        forbidden_kind(engine_grid(&cells[0][0], BoardStride, settings.board_size), Rule::Renju, x, y);
    if (kind != Forbidden::None) fail("Black played a forbidden point", line + " (" + forbidden_name(kind) + ")");
}

// Checks each reply line as the loop writes it; unbuffered, so every byte comes here.
struct ReplyChecker : std::streambuf {
    const BrainLoop* loop = nullptr;
    std::string line;
    size_t unflushed = 0;
    bool move_to_come = false;  // a move was printed before being played
    int moves = 0;
    bool echo = std::getenv("QUINTET_FUZZ_ECHO") != nullptr;  // replay a finding with its replies shown
    Move promised;
    int64_t command_read_ms = 0;

    int overflow(int ch) override {
        if (ch == traits_type::eof()) return 0;
        ++unflushed;
        if (ch != '\n') {
            line.push_back(static_cast<char>(ch));
            if (line.size() > 200) fail("an overlong reply line");
            return ch;
        }
        check_line();
        line.clear();
        return ch;
    }

    int sync() override {
        unflushed = 0;
        return 0;
    }

    // The loop is about to read more input: its last command is complete.
    void before_read() {
        if (unflushed != 0) fail("a reply was not flushed before the next read");
        settle_promised_move();
        if (moves >= TimedMoves && settings.baseline.turn_budget_ms > 0) set_turn_timeout(170);
        command_read_ms = clock_ms();
    }

    void settle_promised_move() {
        if (!move_to_come) return;
        move_to_come = false;
        const Position& pos = loop->position;
        if (pos.move_stack.empty() || !(pos.move_stack.back() == promised)) {
            fail("the move printed is not the stone played");
        }
    }

    // INFO show_detail: a finished iteration, written while the turn's position stands.
    void check_detail_line(const Position& pos) const {
        int depth = 0, x = -1, y = -1, used = 0;
        char score[16] = {};
        unsigned long long nodes = 0, ms = 0, nps = 0;
        if (std::sscanf(line.c_str(), "MESSAGE depth %d score %15s best %d,%d nodes %llu ms %llu nps %llu%n", &depth,
                        score, &x, &y, &nodes, &ms, &nps, &used) != 7 ||
            static_cast<size_t>(used) != line.size() || depth < 2) {
            fail("a malformed MESSAGE line", line);
        }
        if (x < 0 || y < 0 || x >= settings.board_size || y >= settings.board_size || pos.cells[x][y] != 0) {
            fail("a MESSAGE line whose best move is not an empty point", line);
        }
        if (!settings.show_detail) fail("a MESSAGE line nobody asked for", line);
    }

    void check_line() {
        if (echo) std::fprintf(stderr, "%s\n", line.c_str());
        if (clock_ms() - command_read_ms >= SlowReplyMs) fail("a reply took a second or more", line);
        settle_promised_move();
        const Position& pos = loop->position;
        check_stones(pos);
        if (line == "OK" || line == "ERROR" || line == AboutLine) return;
        if (line.rfind("MESSAGE ", 0) == 0) {
            check_detail_line(pos);
            return;
        }
        const size_t comma = line.find(',');
        int x = 0, y = 0;
        if (comma == std::string::npos || !parse_coordinate(line.substr(0, comma), x) ||
            !parse_coordinate(line.substr(comma + 1), y)) {
            fail("a reply that is not OK, ERROR, ABOUT or a move", line);
        }
        if (x >= settings.board_size || y >= settings.board_size) fail("a move off the board", line);
        ++moves;
        check_not_forbidden(pos, x, y, pos.cells[x][y] != 0, line);
        if (pos.cells[x][y] == 0) {
            move_to_come = true;
            promised = Move{static_cast<int8_t>(x), static_cast<int8_t>(y)};
            return;
        }
        // Played before printed (BEGIN): the newest stone, and check_stones saw it once.
        if (pos.move_stack.empty() ||
            !(pos.move_stack.back() == Move{static_cast<int8_t>(x), static_cast<int8_t>(y)})) {
            fail("a move on an occupied point", line);
        }
    }
};

// Hands the loop one byte per refill, so that every read is seen.
struct ByteSource : std::streambuf {
    const std::string* text = nullptr;
    size_t next = 0;
    ReplyChecker* checker = nullptr;
    char current = 0;

    int underflow() override {
        if (next >= text->size()) return traits_type::eof();
        checker->before_read();
        current = (*text)[next++];
        setg(&current, &current, &current + 1);
        return traits_type::to_int_type(current);
    }
};

// Every process-wide value the loop and the searches keep, as at start-up.
void fresh_engine_state() {
    reset_settings_to_defaults();
    reset_search_state();
    start_turn_clock();
}

// The input's own clock keys would raise the budget: upper-case their first letter.
void defuse_clock_keys(std::string& text) {
    for (const char* key : ClockKeys) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) text[at] = 'T';
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t timeout_turn = TurnTimeouts[data[0] % std::size(TurnTimeouts)];
    const int64_t time_left = TimesLeft[(data[0] / std::size(TurnTimeouts)) % std::size(TimesLeft)];
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    defuse_clock_keys(body);
    const std::string text = "INFO timeout_turn " + std::to_string(timeout_turn) + "\nINFO time_left " +
                             std::to_string(time_left) + "\n" + body;

    fresh_engine_state();
    auto loop = std::make_unique<BrainLoop>();
    ReplyChecker checker;
    checker.loop = loop.get();
    ByteSource source;
    source.text = &text;
    source.checker = &checker;
    std::istream in(&source);
    std::ostream out(&checker);

    // END makes the loop return; the rest of the input then plays the part of a
    // manager that starts the engine again (the settings carry over, harmlessly).
    for (;;) {
        const size_t before = source.next;
        run_brain_loop(*loop, in, out);
        if (!checker.line.empty()) fail("output ends inside a line", checker.line);
        if (checker.unflushed != 0) fail("output left unflushed");
        checker.settle_promised_move();
        check_rebuild(loop->position);
        if (node_lists.top != 0) fail("the node list stack is not empty between turns");
        if (threat_ply != 1) fail("the threat ply counter is not back at 1");
        const int32_t budget = timeout_turn < 100 ? 100 : timeout_turn - 170;
        if ((settings.baseline.turn_budget_ms != budget && settings.baseline.turn_budget_ms != 0) ||
            settings.live.turn_budget_ms > settings.baseline.turn_budget_ms || settings.time_left_ms != time_left ||
            settings.match_time_ms != 180000) {
            fail("the input changed the clock settings");
        }
        if (settings.board_size < MinBoardSize || settings.board_size > MaxBoardSize) fail("board size out of range");
        if (!in.good() || source.next == before || source.next >= text.size()) break;
    }
    // Emptied at the end too, so that an input frees what it took and libFuzzer's
    // leak check need not run it a second time.
    clear_all_search_tables();
    return 0;
}
