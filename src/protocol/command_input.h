#pragma once
// Reading the arguments of the protocol's commands from the input stream.
#include <cstdint>
#include <istream>

namespace quintet {

enum class Read { Ok, Bad, End };

// After a failed read: End when the input ran out before the value, Bad when
// the value was there but unreadable (the rest of its line is dropped; if that
// reaches the end of the input, the next read ends the loop).
Read failed_read(std::istream& in);

// A decimal number; as stream reads go, across line breaks if need be.
template <typename Int>
Read read_number(std::istream& in, Int& value) {
    Int v{};
    if (in >> v) {
        value = v;
        return Read::Ok;
    }
    return failed_read(in);
}

// x, any one non-blank separator character, y.
Read read_point(std::istream& in, int32_t& x, int32_t& y);

// A BOARD stone word "x,y,c" (any single character as separator), read on its
// own; false when malformed.
bool parse_stone_word(const char* word, int32_t& x, int32_t& y, int32_t& c);

}  // namespace quintet
