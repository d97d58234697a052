/*
 * Turns the text of an engine's options into an EngineEntry. apply_engine_fields cuts each word at
 * its first '=', checks the value by its key and writes it straight into the entry, so fields
 * ahead of a refused one stay applied. A command goes through split_command_line, which yields the
 * argument list without a shell. The functions share no state: results and reasons travel through
 * reference parameters, and the bool says which of them to read.
 */
#include "engine_entry.h"

#include <unistd.h>

#include <charconv>
#include <sys/stat.h>

namespace quintet::selfplay {
namespace {

// The regular-file test matters because access with X_OK also succeeds on a directory that may be
// searched.
bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// from_chars stops at the first character it cannot use, so "12ms" parses as 12 but fails on ptr
// == end. A number outside low..high has already been stored in v when false comes back, so v is
// only meaningful after true.
bool whole_number(const std::string& text, int64_t low, int64_t high, int64_t& v) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    return !text.empty() && ec == std::errc{} && ptr == end && v >= low && v <= high;
}

// INFO keys that the runner sends itself, from the fields that say them.
const char* own_field(const std::string& key) {
    if (key == "timeout_turn") return "turn_ms";
    if (key == "timeout_match" || key == "time_left") return "game_ms";
    if (key == "max_memory") return "max_memory";
    return nullptr;
}

bool info_key(const std::string& key) {
    if (key.empty()) return false;
    for (const char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

bool split_command_line(const std::string& text, std::vector<std::string>& words, std::string& error) {
    words.clear();
    // Tried before any splitting: "/opt/my engine" is one word if such an executable exists, and
    // otherwise becomes "/opt/my" and "engine".
    if (text.find(' ') != std::string::npos && is_executable_file(text)) {
        words.push_back(text);
        return true;
    }
    std::string word;
    // Kept apart from word.empty() so that a quoted empty argument survives: a '' b gives three
    // words, the middle one empty.
    bool in_word = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        // A backslash that ends the text has nothing to keep, so it falls through to the last
        // branch and stands for itself.
        if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else if (c == '\'' || c == '"') {
            const size_t end = text.find(c, i + 1);
            if (c == '\'') {
                if (end == std::string::npos) {
                    error = "a quote (') is not closed";
                    return false;
                }
                word.append(text, i + 1, end - i - 1);
                // Lands on the closing quote, which the loop's ++i then steps over. The word stays
                // open, so a'b c'd is the single word ab cd.
                i = end;
                continue;
            }
            for (++i;; ++i) {
                if (i >= text.size()) {
                    error = "a quote (\") is not closed";
                    return false;
                }
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
                word += text[i];
            }
        } else {
            word += c;
        }
    }
    if (in_word) words.push_back(word);
    return true;
}

bool apply_engine_fields(const std::vector<std::string>& fields, bool defaults, EngineEntry& entry,
                         std::string& error) {
    for (const std::string& field : fields) {
        // The first '=' splits the field, so a value may hold more of them: cmd=./e --x=1 has the
        // value "./e --x=1".
        const size_t equals = field.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = field + ": not key=value (cmd=, name=, turn_ms=, game_ms=, max_memory=, info.KEY=)";
            return false;
        }
        const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
        const auto fail = [&](const std::string& why) {
            error = field + ": " + why;
            return false;
        };
        int64_t v = 0;
        if (key == "cmd" || key == "name") {
            if (defaults) return fail(key + " is an engine's own, not for --each");
            if (key == "name") {
                if (value.empty()) return fail("the name is empty");
                entry.name = value;
            } else {
                std::string why;
                std::vector<std::string> argv;
                if (!split_command_line(value, argv, why)) return fail(why);
                if (argv.empty()) return fail("the command is empty");
                // Replaced only once the whole command has been split, so a refused one leaves the
                // earlier argv in place.
                entry.argv = argv;
            }
        } else if (key == "turn_ms") {
            if (!whole_number(value, 1, 100000000, v)) return fail("not a whole number from 1 to 100000000");
            // The upper bound of 100000000 fits a 32-bit int, so the cast loses nothing.
            entry.turn_ms = static_cast<int>(v);
        } else if (key == "game_ms") {
            if (!whole_number(value, 0, int64_t{1} << 50, v)) return fail("not a whole number from 0 (no clock) up");
            entry.game_ms = v;
        } else if (key == "max_memory") {
            // The protocol's engines read it as a 32-bit number of bytes.
            if (!whole_number(value, 0, INT32_MAX, v)) return fail("not a whole number of bytes from 0 to 2147483647");
            entry.max_memory = v;
        } else if (key.rfind("info.", 0) == 0) {
            const std::string name = key.substr(5);
            if (!info_key(name)) return fail("an INFO key is letters, digits and _");
            if (const char* own = own_field(name)) return fail("the runner sends it: give " + std::string(own) + "=");
            if (name == "rule") return fail("the runner sends it, the rule it judges by: give --rule");
            // A line break inside the value would split the INFO line in two.
            if (value.empty() || value.find_first_of("\r\n") != std::string::npos)
                return fail("an INFO value is one line, not empty");
            // A repeated key takes the new value at its old position: a=1, b=2, a=3 leaves a=3,
            // b=2. This also lets a later call on the same entry override an earlier one.
            bool replaced = false;
            for (auto& [k, old] : entry.info)
                if (k == name) {
                    old = value;
                    replaced = true;
                }
            if (!replaced) entry.info.emplace_back(name, value);
        } else {
            return fail("unknown field (cmd=, name=, turn_ms=, game_ms=, max_memory=, info.KEY=)");
        }
    }
    return true;
}

}  // namespace quintet::selfplay
