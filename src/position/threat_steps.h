#pragma once
// The steps that every move filter of the engine takes in the same order: with a
// four of its own the side to move makes five; facing a four it blocks it; with an
// open three it makes an open four; facing an open three it answers it. The
// candidate filter of the searches and the threat search's three filters each
// decide what to do at each step; where they agree, they call the tests below.
#include "position/point_effects.h"
#include "position/threat_summary.h"

namespace quintet {

// A candidate point of the side to move `own`, judged without playing it: t() its own
// summary with its stone there, u() the other side's after that stone, both from
// what a stone there does to the summaries.
struct Candidate {
    const PointEffect* effect;
    const KindLanes* own_summary;
    const KindLanes* other_summary;
    int own;

    KindLanes t() const { return after_stone(*own_summary, *effect, own, own); }
    KindLanes u() const { return after_stone(*other_summary, *effect, own, -own); }
};

enum class ThreatStep { MakeFive, BlockFour, MakeOpenFour, AnswerOpenThree, Quiet };

// The step a node is at, from the summaries of the side to move and of the other side.
inline ThreatStep threat_step(const ThreatSummary& own, const ThreatSummary& other) {
    if (own[Four] != 0 || own[OpenFour] != 0) return ThreatStep::MakeFive;
    if (other[Four] != 0) return ThreatStep::BlockFour;  // an open four alone does not count here
    if (own[OpenThree] != 0) return ThreatStep::MakeOpenFour;
    if (other[OpenThree] != 0) return ThreatStep::AnswerOpenThree;
    return ThreatStep::Quiet;
}

// Tests of one candidate point c (a Candidate).

template <typename Candidate>
bool makes_five(const Candidate& c) {
    return c.t()[Five] != 0;
}

// Leaves the other side no simple four (an open four it keeps does not count).
template <typename Candidate>
bool leaves_no_four(const Candidate& c) {
    return c.u()[Four] == 0;
}

template <typename Candidate>
bool makes_open_four(const Candidate& c) {
    return c.t()[OpenFour] != 0;
}

template <typename Candidate>
bool lowers_open_threes(const Candidate& c, const ThreatSummary& other) {
    return c.u()[OpenThree] < other[OpenThree];
}

// Facing an open three: lower the other side's open threes, or, with a three of
// one's own to build on, make a four instead.
template <typename Candidate>
bool answers_open_three(const Candidate& c, const ThreatSummary& own, const ThreatSummary& other) {
    if (lowers_open_threes(c, other)) return true;
    return own[Three] != 0 && c.t()[Four] != 0;
}

}  // namespace quintet
