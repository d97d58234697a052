#include "protocol/brain_loop.h"

#include <istream>
#include <ostream>
#include <string>

#include "protocol/command_input.h"
#include "protocol/settings.h"
#include "protocol/turn_driver.h"
#include "search/search_tables.h"

namespace quintet {
namespace {

bool on_board(int32_t x, int32_t y) {
    const int32_t n = settings.board_size;
    return x >= 0 && x < n && y >= 0 && y < n;
}

void reply(std::ostream& out, const char* text) { out << text << '\n' << std::flush; }

void reply_move(std::ostream& out, Move m) {
    out << static_cast<int>(m.x) << ',' << static_cast<int>(m.y) << '\n' << std::flush;
}

// Chooses, prints and plays the engine's move; "ERROR" when there is none.
void answer_move(Position& pos, std::ostream& out, bool play_before_print) {
    const auto move = choose_move(pos, settings.show_detail ? &out : nullptr);
    if (!move) {
        reply(out, "ERROR");
        return;
    }
    if (play_before_print) make_move(pos, move->x, move->y);
    reply_move(out, *move);
    if (!play_before_print) make_move(pos, move->x, move->y);
}

void replay_pending_board(BrainLoop& loop) {
    reset_game(loop.position);
    for (const Move m : loop.board.moves) make_move(loop.position, m.x, m.y);
    loop.board.moves.clear();
    loop.board.colours.clear();
    loop.board.pending = false;
}

// Reads stone words up to DONE; false when the input ends inside the block.
bool read_board_block(BrainLoop& loop, std::istream& in, std::ostream& out) {
    loop.board.moves.clear();
    loop.board.colours.clear();
    reset_game(loop.position);
    bool given[BoardStride][BoardStride] = {};
    std::string word;
    while (in >> word) {
        if (word == "DONE") {
            loop.board.pending = true;
            return true;
        }
        int32_t x = 0, y = 0, c = 0;
        if (!parse_stone_word(word.c_str(), x, y, c) || !on_board(x, y) || (c != 1 && c != 2) || given[x][y]) {
            reply(out, "ERROR");
            continue;
        }
        given[x][y] = true;
        loop.board.moves.push_back(Move{static_cast<int8_t>(x), static_cast<int8_t>(y)});
        loop.board.colours.push_back(c);
    }
    return false;
}

// INFO rule: a new rule holds from now on, for this game too: the stones are placed again,
// so that their lines are read by it, and what the search tables learned under the old
// rule is forgotten.
void change_rule(Position& pos, Rule rule) {
    if (rule == settings.rule) return;
    settings.rule = rule;
    clear_all_search_tables();
    const std::vector<Move> stones = pos.move_stack;
    clear(pos);
    for (const Move m : stones) make_move(pos, m.x, m.y);
}

// INFO key value: no reply. False when the input ended.
bool read_info(Position& pos, std::istream& in) {
    std::string key;
    if (!(in >> key)) return false;
    Read r = Read::Ok;
    if (key == "timeout_turn") {
        int32_t t = 0;
        r = read_number(in, t);
        if (r == Read::Ok) set_turn_timeout(t);
    } else if (key == "timeout_match") {
        r = read_number(in, settings.match_time_ms);
    } else if (key == "time_left") {
        r = read_number(in, settings.time_left_ms);
    } else if (key == "max_memory") {
        int32_t bytes = 0;
        r = read_number(in, bytes);
        if (r == Read::Ok) settings.working_set_limit = limit_for_max_memory(bytes);
    } else if (key == "show_detail" || key == "SHOW_DETAIL") {
        int32_t on = 0;
        r = read_number(in, on);
        if (r == Read::Ok) settings.show_detail = on != 0;
    } else if (key == "rule") {
        int64_t bits = 0;
        r = read_number(in, bits);
        if (r == Read::Ok) change_rule(pos, rule_from_bits(bits));
    } else if (key == "game_type") {
        int32_t ignored = 0;
        r = read_number(in, ignored);
    } else if (key == "folder") {
        std::string ignored;
        if (!(in >> ignored)) return false;
    }
    return r != Read::End;
}

// What the loop does after a command.
enum class Next {
    Read,       // read the next command
    Stop,       // END, or the input ended inside the command
    AnswerNow,  // a BOARD block whose last stone has code 2: the engine moves at once
};

// A number that could not be read is answered with ERROR; an input that ended stops the loop.
Next refused_read(Read r, std::ostream& out) {
    if (r == Read::End) return Next::Stop;
    reply(out, "ERROR");
    return Next::Read;
}

// START resets twice, before and after the size changes: the first clears the old
// board's square, the second sets up the line rows for the new size.
Next run_start(BrainLoop& loop, std::istream& in, std::ostream& out) {
    int32_t n = 0;
    if (const Read r = read_number(in, n); r != Read::Ok) return refused_read(r, out);
    reset_game(loop.position);
    if (n < MinBoardSize || n > MaxBoardSize) {
        reply(out, "ERROR");
        return Next::Read;
    }
    settings.board_size = n;
    reset_game(loop.position);
    reply(out, "OK");
    return Next::Read;
}

Next run_restart(BrainLoop& loop, std::istream&, std::ostream& out) {
    reset_game(loop.position);
    reply(out, "OK");
    return Next::Read;
}

// The point is only range-checked: the most recent stone is the one taken back.
Next run_takeback(BrainLoop& loop, std::istream& in, std::ostream& out) {
    int32_t x = 0, y = 0;
    const Read r = read_point(in, x, y);
    if (r != Read::Ok) return refused_read(r, out);
    if (!on_board(x, y)) {
        reply(out, "ERROR");
        return Next::Read;
    }
    if (loop.position.move_count > 0) undo_move(loop.position);
    answer_move(loop.position, out, false);
    return Next::Read;
}

Next run_begin(BrainLoop& loop, std::istream&, std::ostream& out) {
    answer_move(loop.position, out, true);
    return Next::Read;
}

Next run_turn(BrainLoop& loop, std::istream& in, std::ostream& out) {
    int32_t x = 0, y = 0;
    const Read r = read_point(in, x, y);
    if (r != Read::Ok) return refused_read(r, out);
    if (!on_board(x, y) || loop.position.cells[x][y] != 0) {
        reply(out, "ERROR");
        return Next::Read;
    }
    make_move(loop.position, static_cast<int8_t>(x), static_cast<int8_t>(y));
    answer_move(loop.position, out, false);
    return Next::Read;
}

Next run_board(BrainLoop& loop, std::istream& in, std::ostream& out) {
    if (!read_board_block(loop, in, out)) return Next::Stop;
    const bool answer_now = !loop.board.colours.empty() && loop.board.colours.back() == 2;
    return answer_now ? Next::AnswerNow : Next::Read;
}

Next run_info(BrainLoop& loop, std::istream& in, std::ostream&) {
    return read_info(loop.position, in) ? Next::Read : Next::Stop;
}

Next run_end(BrainLoop& loop, std::istream&, std::ostream&) {
    reset_game(loop.position);
    return Next::Stop;
}

Next run_about(BrainLoop&, std::istream&, std::ostream& out) {
    reply(out, AboutLine);
    return Next::Read;
}

struct Command {
    const char* word;
    Next (*run)(BrainLoop&, std::istream&, std::ostream&);
};

// Compared in this order, whole words only; ABOUT, which this engine adds, comes last.
constexpr Command Commands[] = {
    {"START", run_start}, {"RESTART", run_restart}, {"TAKEBACK", run_takeback},
    {"BEGIN", run_begin}, {"TURN", run_turn},       {"BOARD", run_board},
    {"INFO", run_info},   {"END", run_end},         {"ABOUT", run_about},
};

Next dispatch(BrainLoop& loop, const std::string& word, std::istream& in, std::ostream& out) {
    // The stones of a finished BOARD block are placed here, before whatever command comes next.
    if (loop.board.pending) replay_pending_board(loop);
    for (const Command& command : Commands) {
        if (word == command.word) return command.run(loop, in, out);
    }
    return Next::Read;  // an unknown word is dropped
}

void upper_case(std::string& word) {
    for (char& ch : word) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
}

}  // namespace

void reset_game(Position& pos) {
    clear(pos);
    restore_search_params();
}

CommandEnd run_command(BrainLoop& loop, std::istream& in, std::ostream& out) {
    std::string word;
    if (!(in >> word)) return CommandEnd::InputEnded;
    upper_case(word);
    Next next = dispatch(loop, word, in, out);
    if (next == Next::AnswerNow) next = dispatch(loop, "BEGIN", in, out);
    if (next != Next::Stop) return CommandEnd::Done;
    // END is the one command that stops the loop; any other stops only when its input ran out.
    return word == "END" ? CommandEnd::End : CommandEnd::InputEnded;
}

void run_brain_loop(BrainLoop& loop, std::istream& in, std::ostream& out) {
    while (out && run_command(loop, in, out) == CommandEnd::Done) {}
}

}  // namespace quintet
