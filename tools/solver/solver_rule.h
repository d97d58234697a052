#pragma once
// The rule a position is played by (the rules module, position/rules.h, says what wins), and
// the rules the solver proves wins under so far.
#include <string>

#include "position/rules.h"

namespace quintet::solver {

// A position under a rule not solved yet is refused, with this reason, rather than solved by
// the wrong rule.
inline bool rule_supported(Rule rule, std::string& why) {
    if (rule == Rule::Freestyle) return true;
    why = std::string("the solver proves wins under freestyle only so far, not under ") + rule_name(rule);
    return false;
}

}  // namespace quintet::solver
