/*
 * Compares what was found about the positions before and after each move, and turns the difference
 * into verdicts and the words that explain them. Move i lies between positions[i] and positions[i
 * + 1], so `positions` needs one entry more than the game has stones. judge_game walks the moves
 * once, carrying whose proven win is under way, and mark_words and undecided_words then put a
 * single verdict into words from the same facts. The moves picked by needs_kept_out_check must
 * have their entry in `checks` filled before judge_game runs, as its let-in verdicts rest on it.
 */
#include "marks.h"

#include "review_text.h"
#include "search/weights.h"

namespace quintet::review {
namespace {

// Why the solver did not prove something: searched to the end, or cut by its budget.
std::string not_found_words(Proof p) {
    // A Yes would get the same words as a No, so this is asked only about what was not proven.
    return p == Proof::Undecided ? "its budget ran out first" : "it searched every threat sequence";
}

}  // namespace

std::string proof_words(const ForcingLine& line, int plies) {
    return "proof: " + line_words(line) + "; " + std::to_string(plies) + (plies == 1 ? " ply" : " plies");
}

bool judged(const ReviewGame& game, size_t index) {
    const sgf::RecordMove& m = game.record.moves[index];
    return !m.setup && !m.opening;
}

bool made_five(const ReviewGame& game, size_t index) {
    // The winner alone does not tell: a loss on a forbidden point sets it too.
    return game.winner != 0 && game.forbidden == Forbidden::None && index + 1 == game.record.moves.size();
}

bool lost_on_forbidden_point(const ReviewGame& game, size_t index) {
    return game.forbidden != Forbidden::None && index + 1 == game.record.moves.size();
}

std::string ending_words(const ReviewGame& game) {
    // Tested first because such a game also has a winner and would otherwise be called five in a
    // row.
    if (game.forbidden != Forbidden::None) return std::string("forbidden point: ") + forbidden_name(game.forbidden);
    return game.winner != 0 ? "five in a row" : "";
}

int proven_winner(const ReviewGame& game, const GameFacts& facts, size_t k) {
    // Stone k is not yet placed in position k, so its colour is that of the side to move.
    const int to_move = match::colour_of_stone(k);
    // The finished board comes before the proofs: position_facts sets both to No when the solver
    // refuses a game already won, and the facts alone would then give 0.
    if (k == game.record.moves.size() && game.winner != 0) return game.winner;
    const PositionFacts& f = facts.positions[k];
    if (f.win == Proof::Yes) return to_move;
    if (f.lost == Proof::Yes) return -to_move;
    return 0;
}

bool needs_kept_out_check(const ReviewGame& game, const GameFacts& facts, size_t index) {
    // The last two terms are the let_in test of judge_game. They must change together, or
    // judge_game would read a check that was not asked for here.
    return judged(game, index) && !made_five(game, index) && !lost_on_forbidden_point(game, index) &&
           facts.positions[index + 1].win == Proof::Yes && facts.positions[index].lost != Proof::Yes;
}

BlackView black_view(const ReviewGame& game, const GameFacts& facts, size_t k, bool proofs) {
    BlackView view;
    const size_t stones = game.record.moves.size();
    // A pass returns unless the engine gave a move without searching and that move was played;
    // then the next position is asked, and so on through a run of such moves.
    for (; k <= stones; ++k) {
        const int to_move = match::colour_of_stone(k);
        const PositionFacts& f = facts.positions[k];
        if (const int w = proofs ? proven_winner(game, facts, k) : 0; w != 0) {
            view.winner = w;
        } else if (f.engine.searched && (f.engine.score == WinScore || f.engine.score == LossScore)) {
            // Scores are from the side to move: LossScore with White to move makes Black, +1, the
            // engine's winner.
            view.engine_winner = f.engine.score == WinScore ? to_move : -to_move;
        } else if (f.engine.searched) {
            // A score of 50 with White to move becomes -50 for Black.
            view.black_score = to_move * f.engine.score;
        } else if (k < stones && f.engine.move && same_point(*f.engine.move, game.record.moves[k].point)) {
            continue;  // the one move to play was played: the value after it
        }
        return view;
    }
    // Reached only when k starts beyond the last position, because at k == stones the loop
    // returns.
    return view;
}

int proven_from_the_start(const ReviewGame& game, const GameFacts& facts) {
    return proven_winner(game, facts, game.setup);
}

std::vector<MoveVerdict> judge_game(const ReviewGame& game, const GameFacts& facts) {
    const size_t n = game.record.moves.size();
    std::vector<MoveVerdict> verdicts(n);
    // The side whose proven win is under way: shown once, from its first proven position,
    // until that side misses it.
    int current = proven_from_the_start(game, facts);
    for (size_t i = game.setup; i < n; ++i) {
        MoveVerdict& v = verdicts[i];
        const int mover = match::colour_of_stone(i);
        const PositionFacts& before = facts.positions[i];
        const PositionFacts& after = facts.positions[i + 1];
        if (lost_on_forbidden_point(game, i)) {
            v.forbidden = true;  // the move that lost; nothing after it is asked
        } else if (judged(game, i) && !made_five(game, i)) {
            // A mark needs the solver to have searched to the end: where its budget ran out
            // the move is undecided, and said so, but not marked.
            const bool had_win = before.win == Proof::Yes;
            // After the move the opponent is to move, so after.lost speaks of the mover's win: Yes
            // means it still stands, No that it is gone, Undecided that the solver could not tell.
            v.misses = had_win && after.lost == Proof::No;
            v.undecided_miss = had_win && after.lost == Proof::Undecided;
            // A mover already proven lost gave nothing away, whatever was played.
            const bool let_in = after.win == Proof::Yes && before.lost != Proof::Yes;
            // If each alternative was tried and lost as well, kept_out is No and the move gets
            // neither flag.
            v.lets_in = let_in && facts.checks[i].kept_out == Proof::Yes;
            v.undecided_let_in = let_in && facts.checks[i].kept_out == Proof::Undecided;
        }
        // Clearing lets the same side's win be announced again. Say Black's win is proven at
        // position 4, missed by the move at index 4 and proven anew at position 8: the move at
        // index 7 gets win_proven only because current went back to 0. An undecided miss leaves
        // current as it is.
        if (v.misses && current == mover) current = 0;
        // A position with no proven winner leaves current alone, so a gap in the proofs does not
        // make the same win count as new.
        if (const int w = proven_winner(game, facts, i + 1); w != 0 && w != current) {
            v.win_proven = true;
            v.winner = w;
            current = w;
        }
    }
    return verdicts;
}

std::vector<std::string> mark_words(const ReviewGame& game, const GameFacts& facts, const MoveVerdict& v,
                                    size_t index) {
    std::vector<std::string> out;
    const int mover = match::colour_of_stone(index);
    const PositionFacts& before = facts.positions[index];
    const PositionFacts& after = facts.positions[index + 1];
    const MoveChecks& c = facts.checks[index];
    if (v.forbidden)
        out.push_back("the move that lost: " + ending_words(game) + ", which Black may not play under renju");
    if (v.misses) {
        std::string w = std::string("misses a forced win: before it ") + colour_name(mover) + " won by force (" +
                        proof_words(before.win_line, before.plies) + "); after it the solver finds no forced win for " +
                        colour_name(mover);
        // This reply is the opponent's, who is to move after the move being judged.
        if (after.holds) {
            w += " (after " + std::string(colour_name(-mover)) + "'s reply " + point_words(*after.holds) +
                 " none is found: " + not_found_words(after.lost) + ")";
        } else {
            w += " (" + not_found_words(after.lost) + ")";
        }
        out.push_back(w);
    }
    if (v.lets_in) {
        std::string w = std::string("lets a forced win in: after it ") + colour_name(-mover) + " wins by force (" +
                        proof_words(after.win_line, after.plies) + ")";
        if (c.alternative)
            w += "; after " + point_words(*c.alternative) + " instead the solver finds no forced win for " +
                 colour_name(-mover) + " (" + not_found_words(Proof::No) + ")";
        out.push_back(w);
    }
    if (v.win_proven) {
        const PositionFacts& f = after;
        // The opponent is to move here, so its win is in win_line, while a win for the mover is
        // the opponent's loss and is in lost_line.
        const ForcingLine& line = f.win == Proof::Yes ? f.win_line : f.lost_line;
        const std::string from = "from move " + std::to_string(index + 1 - game.setup) + " " + colour_name(v.winner);
        // The two endings on the board go first, as they rest on the stones and need no proof
        // line.
        if (made_five(game, index)) {
            out.push_back(from + " has won: five in a row");
        } else if (v.forbidden) {
            out.push_back(from + " has won: Black's move is on a " + ending_words(game));
        } else if (v.lets_in) {
            // The let-in words pushed above already give this same win_line, so it is not written
            // out twice.
            out.push_back(from + " wins by force (the proof above)");
        } else {
            out.push_back(from + " wins by force (" + proof_words(line, f.plies) + ")");
        }
    }
    return out;
}

std::vector<std::string> undecided_words(const GameFacts& facts, const MoveVerdict& v, size_t index) {
    std::vector<std::string> out;
    const int mover = match::colour_of_stone(index);
    if (v.undecided_miss)
        out.push_back(std::string("undecided: before the move ") + colour_name(mover) +
                      " won by force; after it the solver's budget ran out before it found a win for " +
                      colour_name(mover) + " or a reply that holds");
    if (v.undecided_let_in) {
        std::string w = std::string("undecided: after the move ") + colour_name(-mover) +
                        " wins by force, and whether another move keeps that out is not known: ";
        // An alternative is named only if a solve was cut short. check_kept_out can also use up
        // its total budget on moves that all lose, and then there is no point to name.
        w += facts.checks[index].alternative
                 ? "after " + point_words(*facts.checks[index].alternative) + " the solver's budget ran out first"
                 : std::string("the solver's budget ran out first");
        out.push_back(w);
    }
    return out;
}

}  // namespace quintet::review
