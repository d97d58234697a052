/*
 * Draws one reviewed game as an SVG document, built up as a string in painting order: whatever is
 * appended later covers what came before. The horizontal axis counts moves after the setup stones,
 * with 0 for the position before the first of them. Flags are read from the verdicts, which are
 * indexed by move; curve and proof dots come from the facts, which are indexed by position, so
 * there is one more position than there are moves. `Plot` turns both kinds of index and the scores
 * into pixels, and its step has to be set before anything is placed.
 */
#include "score_graph.h"

#include "marks.h"
#include "svg_text.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <cmath>
#include <cstdio>

namespace quintet::review {
namespace {

using pictures::number;
using pictures::xml_text;

// In pixels. The plot runs from y 130 to 410 with its middle at 270; the title, the legend and the
// flag numbers share the space above it.
constexpr double Left = 72, Right = 24, Top = 130, PlotHeight = 280, Bottom = 56;
constexpr double Band = 26;          // the proven rows at the top and the bottom of the plot
constexpr double ScoreScale = 1000;  // a score this large is drawn half way to the band
constexpr double MinWidth = 760, MaxStep = 24, MinStep = 6;

// `y` grows downwards in SVG, so whatever is good for Black gets the smaller value. A winner is +1
// for Black and -1 for White; 0 must be sorted out by the caller, as it would land on White's
// side.
struct Plot {
    double step = MaxStep, width = MinWidth;
    double x(size_t move) const { return Left + static_cast<double>(move) * step; }
    // The middle of the plot is an even game; scores go up for Black, towards the bands.
    double y_score(double black_score) const {
        // The arctangent squeezes scores of any size into the space between the bands, 114 pixels
        // each way. A score of 1000 gives a quarter of pi, half of 114, so it is drawn at 270 - 57
        // = 213. Even a huge score stops at 156, the edge of Black's band, so an opinion cannot be
        // taken for a proof.
        const double half = PlotHeight / 2 - Band;
        return Top + PlotHeight / 2 - half * (2 / M_PI) * std::atan(black_score / ScoreScale);
    }
    double y_winner(int winner) const { return winner > 0 ? Top + Band / 2 : Top + PlotHeight - Band / 2; }
    // Just inside the scores, next to the band: where the engine's own claims of a win go.
    double y_claim(int winner) const { return winner > 0 ? Top + Band + 4 : Top + PlotHeight - Band - 4; }
};

}  // namespace

std::string score_graph_svg(const ReviewGame& game, const GameReview& review, const Budgets& budgets) {
    // An unsigned difference: the record must hold at least the setup stones, or the count wraps
    // round to a huge number.
    const size_t moves = game.record.moves.size() - game.setup;
    Plot plot;
    // There are 664 pixels between the margins. Up to 27 moves get the full 24 each and leave the
    // right side empty; 100 moves get 6.64. From 111 moves on the step stays at 6 and the picture
    // grows instead: 225 moves make it 72 + 24 + 1350 = 1446 wide. The `max` with 1 avoids a
    // division by zero for a game without moves.
    plot.step =
        std::clamp((MinWidth - Left - Right) / std::max<double>(1, static_cast<double>(moves)), MinStep, MaxStep);
    plot.width = std::max(MinWidth, Left + Right + plot.step * static_cast<double>(moves));
    const double height = Top + PlotHeight + Bottom;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(plot.width) + "\" height=\"" +
                      number(height) + "\" viewBox=\"0 0 " + number(plot.width) + " " + number(height) +
                      "\" font-family=\"sans-serif\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    const auto name = [](const std::string& s) { return s.empty() ? std::string("?") : s; };
    out += "<text x=\"16\" y=\"26\" font-size=\"16\">" +
           xml_text("Black: " + name(game.record.black) + "   White: " + name(game.record.white)) + "</text>\n";
    std::string result = game.record.result_text.empty() ? game.record.result : game.record.result_text;
    // The forbidden move is taken to be the last one of the record, so its number is the count of
    // moves after the setup, the same numbering as on the axis.
    if (game.forbidden != Forbidden::None) {
        result += (result.empty() ? "" : "; ") + std::string("White won: Black's move ") +
                  std::to_string(game.record.moves.size() - game.setup) + " is on a " + ending_words(game);
    }
    if (result.empty()) result = "no result";
    out += "<text x=\"16\" y=\"48\" font-size=\"13\" fill=\"#444\">" + xml_text(result) + "</text>\n";
    std::string opinion = "Blue: the engine's opinion, its score for Black (";
    opinion += std::to_string(budgets.turn_ms);
    opinion += " ms a position); hollow: it says a side wins, unproven.";
    const std::string legend[] = {
        "Bands: the positions the solver proves won (and the five).", opinion,
        "Flagged by number: proven mistakes (red), the first move after which a side's win is proven (green)."};
    // The baselines fall at 66, 82 and 98, just above the flag numbers at 106 and 120; a fourth
    // line would run into them.
    for (size_t i = 0; i < std::size(legend); ++i)
        out += "<text x=\"16\" y=\"" + number(66 + 16 * static_cast<double>(i)) + "\" font-size=\"12\" fill=\"#444\">" +
               xml_text(legend[i]) + "</text>\n";

    // The plot: proven bands, the even line, move numbers.
    const double right = plot.x(moves);
    out += "<rect x=\"" + number(Left) + "\" y=\"" + number(Top) + "\" width=\"" + number(right - Left) +
           "\" height=\"" + number(Band) + "\" fill=\"#d6d6d6\"/>\n";
    out += "<rect x=\"" + number(Left) + "\" y=\"" + number(Top + PlotHeight - Band) + "\" width=\"" +
           number(right - Left) + "\" height=\"" + number(Band) + "\" fill=\"#f1f1f1\"/>\n";
    out += "<text x=\"" + number(Left - 6) + "\" y=\"" + number(Top + Band / 2 + 4) +
           "\" font-size=\"11\" text-anchor=\"end\">Black wins</text>\n";
    out += "<text x=\"" + number(Left - 6) + "\" y=\"" + number(Top + PlotHeight - Band / 2 + 4) +
           "\" font-size=\"11\" text-anchor=\"end\">White wins</text>\n";
    out += "<text x=\"" + number(Left - 6) + "\" y=\"" + number(Top + PlotHeight / 2 + 4) +
           "\" font-size=\"11\" text-anchor=\"end\">even</text>\n";
    out += "<line x1=\"" + number(Left) + "\" y1=\"" + number(Top + PlotHeight / 2) + "\" x2=\"" + number(right) +
           "\" y2=\"" + number(Top + PlotHeight / 2) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    out += "<rect x=\"" + number(Left) + "\" y=\"" + number(Top) + "\" width=\"" + number(right - Left) +
           "\" height=\"" + number(PlotHeight) + "\" fill=\"none\" stroke=\"#666\"/>\n";
    // Keeps the tick numbers apart as the step shrinks: 40 moves have one every 5, about 83
    // pixels; 120 moves one every 10, 60 pixels.
    const size_t tick = moves <= 40 ? 5 : moves <= 120 ? 10 : 20;
    for (size_t n = 0; n <= moves; n += tick) {
        out += "<line x1=\"" + number(plot.x(n)) + "\" y1=\"" + number(Top + PlotHeight) + "\" x2=\"" +
               number(plot.x(n)) + "\" y2=\"" + number(Top + PlotHeight + 5) + "\" stroke=\"#666\"/>\n";
        out += "<text x=\"" + number(plot.x(n)) + "\" y=\"" + number(Top + PlotHeight + 18) +
               "\" font-size=\"11\" text-anchor=\"middle\">" + std::to_string(n) + "</text>\n";
    }
    out += "<text x=\"" + number((Left + right) / 2) + "\" y=\"" + number(Top + PlotHeight + 38) +
           "\" font-size=\"12\" text-anchor=\"middle\" fill=\"#444\">move</text>\n";

    // The flags first, under the curve.
    for (size_t i = game.setup; i < game.record.moves.size(); ++i) {
        const MoveVerdict& v = review.verdicts[i];
        if (!v.mistake() && !v.win_proven) continue;
        // Move index i leads to position i + 1, so the flag stands at the position the move
        // produced. With 4 setup stones, index 4 is move 1.
        const size_t n = i + 1 - game.setup;
        // A move can be both a mistake and the start of a proven win, as when it lets the
        // opponent's win in. It then gets one flag, and the mistake decides colour and class.
        const std::string colour = v.mistake() ? "#d0342c" : "#2e8b3e";
        const double fx = plot.x(n);
        // Odd numbers sit 14 pixels higher than even ones, so that flags on neighbouring moves
        // stay readable at a step of 6.
        const double label_y = Top - 10 - (n % 2 == 0 ? 0 : 14);
        out += "<g class=\"flag " + std::string(v.mistake() ? "mistake" : "win_proven") + "\">";
        out += "<line x1=\"" + number(fx) + "\" y1=\"" + number(label_y + 3) + "\" x2=\"" + number(fx) + "\" y2=\"" +
               number(Top + PlotHeight) + "\" stroke=\"" + colour + "\" stroke-width=\"1.5\" opacity=\"0.7\"/>";
        out += "<text x=\"" + number(fx) + "\" y=\"" + number(label_y) +
               "\" font-size=\"11\" font-weight=\"bold\" fill=\"" + colour + "\" text-anchor=\"middle\">" +
               std::to_string(n) + "</text></g>\n";
    }

    // The engine's opinion: a curve through the positions it gave a value, broken where it
    // gave none. A win it claims sits at the edge of the scores, not in a band.
    struct Opinion {
        double x, y;
        bool claim;
    };
    // One entry for each position, empty where the engine gave no value, so that the path below
    // can tell a gap from two neighbours.
    std::vector<std::optional<Opinion>> opinions;
    for (size_t k = game.setup; k <= game.record.moves.size(); ++k) {
        const BlackView view = black_view(game, review.facts, k, false);
        const double x = plot.x(k - game.setup);
        // A claimed win is tested before the score, so it goes to its fixed height and is not run
        // through the score curve.
        if (view.engine_winner != 0) {
            opinions.push_back(Opinion{x, plot.y_claim(view.engine_winner), true});
        } else if (view.black_score) {
            opinions.push_back(Opinion{x, plot.y_score(*view.black_score), false});
        } else {
            opinions.push_back(std::nullopt);
        }
    }
    std::string path;
    bool drawing = false;
    // Each run of values starts with M and continues with L. Values at positions 0, 1 and 3 give
    // "M L M": a line from 0 to 1, and nothing drawn across 2. The lone point at 3 shows only by
    // its circle.
    for (const std::optional<Opinion>& o : opinions) {
        if (!o) {
            drawing = false;
            continue;
        }
        if (!path.empty()) path += ' ';
        path += drawing ? 'L' : 'M';
        path += number(o->x);
        path += ' ';
        path += number(o->y);
        drawing = true;
    }
    if (!path.empty())
        out += "<path class=\"engine\" d=\"" + path + "\" fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\"/>\n";
    // Painted after the path, so that the white filling of a claim hides the line beneath it and
    // the circle looks hollow.
    for (const std::optional<Opinion>& o : opinions) {
        if (!o) continue;
        out += "<circle class=\"engine\" cx=\"" + number(o->x) + "\" cy=\"" + number(o->y) + "\" r=\"" +
               (o->claim ? "3.5" : "2.5") + "\" fill=\"" + (o->claim ? "#ffffff" : "#1f5fa8") +
               "\" stroke=\"#1f5fa8\"/>\n";
    }

    // The proofs: every proven position in its winner's band.
    for (size_t k = game.setup; k <= game.record.moves.size(); ++k) {
        // Independent of the engine's dots: one position can have a dot in a band and another on
        // the curve, which shows where opinion and proof differ.
        const int winner = proven_winner(game, review.facts, k);
        if (winner == 0) continue;
        out += "<circle class=\"proven\" cx=\"" + number(plot.x(k - game.setup)) + "\" cy=\"" +
               number(plot.y_winner(winner)) + "\" r=\"3.5\" fill=\"" + (winner > 0 ? "#1b1b1b" : "#fafafa") +
               "\" stroke=\"#555\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace quintet::review
