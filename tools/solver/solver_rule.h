#pragma once
// The rule a position is played by. The rules module (position/rules.h) is the one place that
// says what wins; until this tree has it, the same type is declared here with the same values,
// so that the solver's interface already takes the rule and nothing changes for its callers
// when the module arrives.
#include <cstdint>
#include <string>

#if __has_include("position/rules.h")
#include "position/rules.h"
#else
namespace quintet {

// The values are the protocol's INFO rule bits.
enum class Rule : uint8_t { Freestyle = 0, Standard = 1, Renju = 4 };

inline const char* rule_name(Rule rule) {
    return rule == Rule::Standard ? "standard" : rule == Rule::Renju ? "renju" : "freestyle";
}

inline bool rule_from_name(const std::string& word, Rule& rule) {
    if (word == "freestyle") rule = Rule::Freestyle;
    else if (word == "standard") rule = Rule::Standard;
    else if (word == "renju") rule = Rule::Renju;
    else return false;
    return true;
}

}  // namespace quintet
#endif

namespace quintet::solver {

// The rules the solver proves wins under so far; a position under another is refused, with
// this reason, rather than solved by the wrong rule.
inline bool rule_supported(Rule rule, std::string& why) {
    if (rule == Rule::Freestyle) return true;
    why = std::string("the solver proves wins under freestyle only so far, not under ") + rule_name(rule);
    return false;
}

}  // namespace quintet::solver
