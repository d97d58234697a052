/*
 * Turns raw review input into games whose rule, setup count and result are settled. The first
 * character that is not white space picks the route: '(' goes to the SGF reader, anything else to
 * the move-list parser. Both routes then settle the rule and walk the stones once to find how the
 * game ended, in that order, because what counts as a five and what is forbidden depend on the
 * rule. A failure comes back as false with a reason in `error`, to which read_review_input adds
 * where it arose.
 */
#include "game_input.h"

#include "solver.h"

#include <cctype>
#include <cstdio>

namespace quintet::review {
namespace {

// The first byte that no text file holds (a control character other than tab and line
// breaks), or npos.
size_t binary_byte(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20, so UTF-8
        // text would be taken for binary without this cast.
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return i;
    }
    return std::string::npos;
}

// Takes at most three digits and leaves `at` on the first character not taken. The cap holds value
// to 999, so it cannot overflow: "1234" gives 123 and stops on the 4, which the caller refuses as
// neither a comma nor the end of the word.
bool parse_number(const std::string& text, size_t& at, int& value) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - start < 3)
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

bool read_move_list(const std::string& text, int size, ReviewGame& game, std::string& error) {
    if (size < 6 || size > 30) {
        error = "board size " + std::to_string(size) + " is not 6 to 30";
        return false;
    }
    game.record.size = size;
    size_t at = 0;
    for (;;) {
        while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == ';')) ++at;
        if (at >= text.size()) break;
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ';') ++end;
        const std::string word = text.substr(at, end - at);
        const std::string number = std::to_string(game.record.moves.size() + 1);
        size_t i = 0;
        match::Point p;
        // The whole word must be used up: in "7,12" the comma is at index 1 and the second number
        // ends at 4, the word's size, while "7,12x" stops at 4 of 5 and is refused. The board's
        // size plays no part in this test.
        if (!parse_number(word, i, p.x) || i >= word.size() || word[i++] != ',' || !parse_number(word, i, p.y) ||
            i != word.size()) {
            error = "move " + number + " \"" + word + "\" is not a point x,y";
            return false;
        }
        game.record.moves.push_back(sgf::RecordMove{p, false, ""});
        at = end;
    }
    // Input made only of ';' gets this far, since the caller refuses only white space.
    if (game.record.moves.empty()) {
        error = "no moves";
        return false;
    }
    match::MatchBoard board;
    // Only the verdict and its reason are used; check_game_end builds a board of its own.
    return sgf::replay(game.record, board, error);
}

// A five ends the game, under the game's rule, and so does Black's move on a point forbidden
// under renju: no stone may follow either, and the setup may hold no five.
bool check_game_end(ReviewGame& game, std::string& error) {
    const std::vector<sgf::RecordMove>& moves = game.record.moves;
    match::MatchBoard board = match::empty_board(game.record.size);
    // Counts from the first stone after the setup: with two setup stones, index 2 is move 1.
    const auto number = [&](size_t i) { return std::to_string(i + 1 - game.setup); };
    for (size_t i = 0; i < moves.size(); ++i) {
        const match::Point p = moves[i].point;
        const bool played = !moves[i].setup && !moves[i].opening;
        // The forbidden test sees the board without the stone and the five test sees it with the
        // stone, so place_stone must stay between them.
        const Forbidden kind = played ? match::forbidden_move(board, game.rule, p) : Forbidden::None;
        match::place_stone(board, p);
        const bool five = match::makes_five(board, p, game.rule);
        if (!five && kind == Forbidden::None) continue;
        // Setup stones skip the forbidden test, so only a five leads here. The point is named
        // because number() would wrap around for an index below the setup count.
        if (i < game.setup) {
            error = "the setup stones hold a five (" + match::point_text(p) + ")";
            return false;
        }
        if (i + 1 < moves.size()) {
            const match::Point next = moves[i + 1].point;
            error = "move " + number(i + 1) + " (" + match::point_text(next) + ", " + sgf_letters(next) +
                    ") comes after the game ended with " +
                    (five ? std::string("a five")
                          : "Black's move on a forbidden point (" + std::string(forbidden_name(kind)) + ")") +
                    " at move " + number(i);
            return false;
        }
        // Reached only for the last stone, as an earlier one has returned an error above. With no
        // five the stone was Black's on a forbidden point, so White, -1, wins.
        game.winner = five ? match::colour_of_stone(i) : -1;
        game.forbidden = kind;
    }
    return true;
}

// The game's rule: the one asked for, else the record's RU.
bool take_rule(ReviewGame& game, std::optional<Rule> rule, std::string& error) {
    // A rule asked for overrides the record's and is written back into it, so that both fields
    // name the same rule.
    if (rule) {
        game.rule = *rule;
        game.record.rule = rule_name(*rule);
        return true;
    }
    if (solver::rule_from_record(game.record.rule, game.rule)) return true;
    error = "the record's rule RU[" + game.record.rule +
            "] is none the review knows (freestyle, standard, renju): " + "--rule says which";
    return false;
}

}  // namespace

std::vector<match::Point> stones_of(const ReviewGame& game) {
    std::vector<match::Point> stones;
    for (const sgf::RecordMove& m : game.record.moves) stones.push_back(m.point);
    return stones;
}

// When a later record fails, the games read before it stay in `games`, so the return value has to
// be looked at first.
bool read_review_input(const std::string& raw, int list_size, std::vector<ReviewGame>& games, std::string& error,
                       std::optional<Rule> rule) {
    games.clear();
    // Some editors start a UTF-8 file with a byte-order mark: it is no part of the record.
    const std::string text = sgf::without_byte_order_mark(raw);
    if (const size_t at = binary_byte(text); at != std::string::npos) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(text[at]));
        error = "not a text file: byte " + std::string(byte) + " at offset " + std::to_string(at);
        return false;
    }
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) {
        error = "the input is empty: no game to review";
        return false;
    }
    if (text[first] != '(') {
        ReviewGame game;
        if (!read_move_list(text, list_size, game, error) || !take_rule(game, rule, error) ||
            !check_game_end(game, error)) {
            error = "the move list: " + error;
            return false;
        }
        games.push_back(std::move(game));
        return true;
    }
    std::vector<sgf::GameRecord> records;
    sgf::ReadOptions options;
    options.setup_stones = true;
    if (!sgf::read_games(text, records, error, options)) return false;
    for (size_t g = 0; g < records.size(); ++g) {
        ReviewGame game;
        // records[g] is spent after this move. The setup count that follows stops at the first
        // stone not flagged as setup, and check_game_end needs it for its numbering.
        game.record = std::move(records[g]);
        while (game.setup < game.record.moves.size() && game.record.moves[game.setup].setup) ++game.setup;
        if (!take_rule(game, rule, error) || !check_game_end(game, error)) {
            error = "game " + std::to_string(g + 1) + ": " + error;
            return false;
        }
        games.push_back(std::move(game));
    }
    return true;
}

const char* colour_name(int colour) { return colour > 0 ? "Black" : "White"; }
const char* colour_letter(int colour) { return colour > 0 ? "B" : "W"; }

std::string sgf_letters(match::Point p) {
    // 0 gives 'a', 25 'z', 26 'A' and 29 'D', the last line of a board of 30.
    const auto letter = [](int v) { return static_cast<char>(v < 26 ? 'a' + v : 'A' + (v - 26)); };
    return std::string{letter(p.x), letter(p.y)};
}

}  // namespace quintet::review
