#include "protocol/brain_loop.h"

#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "protocol/settings.h"
#include "protocol/turn_driver.h"

namespace quintet {
namespace {

enum class Read { Ok, Bad, End };

// After a failed read: End when the input ran out before the value, Bad when
// the value was there but unreadable (the rest of its line is dropped; if that
// reaches the end of the input, the next read ends the loop).
Read failed_read(std::istream& in) {
    if (in.eof()) return Read::End;
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return Read::Bad;
}

template <typename Int>
Read read_number(std::istream& in, Int& value) {
    Int v{};
    if (in >> v) {
        value = v;
        return Read::Ok;
    }
    return failed_read(in);
}

Read read_point(std::istream& in, int32_t& x, int32_t& y) {
    if (Read r = read_number(in, x); r != Read::Ok) return r;
    char separator = 0;
    if (!(in >> separator)) return failed_read(in);
    return read_number(in, y);
}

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
    const auto move = choose_move(pos);
    if (!move) {
        reply(out, "ERROR");
        return;
    }
    if (play_before_print) make_move(pos, move->x, move->y);
    reply_move(out, *move);
    if (!play_before_print) make_move(pos, move->x, move->y);
}

bool parse_int(const char*& p, int32_t& value) {
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    value = static_cast<int32_t>(v);
    return true;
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

// False when the input ended.
bool run_info(std::istream& in) {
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
    } else if (key == "game_type" || key == "rule") {
        int32_t ignored = 0;
        r = read_number(in, ignored);
    } else if (key == "folder") {
        std::string ignored;
        if (!(in >> ignored)) return false;
    }
    return r != Read::End;
}

}  // namespace

void reset_game(Position& pos) {
    clear(pos);
    restore_search_params();
}

bool parse_stone_word(const char* word, int32_t& x, int32_t& y, int32_t& c) {
    const char* p = word;
    if (!parse_int(p, x) || *p++ == '\0') return false;
    if (!parse_int(p, y) || *p++ == '\0') return false;
    return parse_int(p, c) && *p == '\0';
}

void run_brain_loop(BrainLoop& loop, std::istream& in, std::ostream& out) {
    Position& pos = loop.position;
    std::string word;
    while (out && in >> word) {
        for (char& ch : word) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        }
        for (;;) {
            if (loop.board.pending) replay_pending_board(loop);

            if (word == "START") {
                int32_t n = 0;
                const Read r = read_number(in, n);
                if (r == Read::End) return;
                if (r == Read::Bad) {
                    reply(out, "ERROR");
                    break;
                }
                reset_game(pos);
                if (n >= MinBoardSize && n <= MaxBoardSize) {
                    settings.board_size = n;
                    reset_game(pos);
                    reply(out, "OK");
                } else {
                    reply(out, "ERROR");
                }
            } else if (word == "RESTART") {
                reset_game(pos);
                reply(out, "OK");
            } else if (word == "TAKEBACK") {
                int32_t x = 0, y = 0;
                const Read r = read_point(in, x, y);
                if (r == Read::End) return;
                if (r == Read::Bad || !on_board(x, y)) {
                    reply(out, "ERROR");
                    break;
                }
                if (pos.move_count > 0) undo_move(pos);
                answer_move(pos, out, false);
            } else if (word == "BEGIN") {
                answer_move(pos, out, true);
            } else if (word == "TURN") {
                int32_t x = 0, y = 0;
                const Read r = read_point(in, x, y);
                if (r == Read::End) return;
                if (r == Read::Bad || !on_board(x, y) || pos.cells[x][y] != 0) {
                    reply(out, "ERROR");
                    break;
                }
                make_move(pos, static_cast<int8_t>(x), static_cast<int8_t>(y));
                answer_move(pos, out, false);
            } else if (word == "BOARD") {
                if (!read_board_block(loop, in, out)) return;
                if (!loop.board.colours.empty() && loop.board.colours.back() == 2) {
                    word = "BEGIN";
                    continue;  // replay, then answer at once
                }
            } else if (word == "INFO") {
                if (!run_info(in)) return;
            } else if (word == "END") {
                reset_game(pos);
                return;
            } else if (word == "ABOUT") {
                reply(out, AboutLine);
            }
            break;
        }
    }
}

}  // namespace quintet
