/*
 * Turns command arguments into integers, either straight from the stream, where a failure means
 * the end of input or a dropped line, or from one word already read.
 */
#include "protocol/command_input.h"

#include <limits>

namespace quintet {

Read failed_read(std::istream& in) {
    // Tested before clear(), which would wipe the end-of-input flag.
    if (in.eof()) return Read::End;
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return Read::Bad;
}

Read read_point(std::istream& in, int32_t& x, int32_t& y) {
    if (Read r = read_number(in, x); r != Read::Ok) return r;
    char separator = 0;
    if (!(in >> separator)) return failed_read(in);
    return read_number(in, y);
}

namespace {

bool parse_int(const char*& p, int32_t& value) {
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // Checked at each digit, so v cannot overflow 64 bits. One past the int32 maximum passes
        // here so that -2147483648 parses; the test after the sign refuses +2147483648.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

}  // namespace

bool parse_stone_word(const char* word, int32_t& x, int32_t& y, int32_t& c) {
    const char* p = word;
    if (!parse_int(p, x) || *p++ == '\0') return false;
    if (!parse_int(p, y) || *p++ == '\0') return false;
    return parse_int(p, c) && *p == '\0';
}

}  // namespace quintet
