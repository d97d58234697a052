#pragma once
// Included before every source of the WebAssembly build: what the C++ library of
// Debian's emscripten (3.1.6) lacks of C++20 and the engine uses, with the standard's
// meaning.
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {

// The array form, the one the engine uses: n default-initialised elements.
template <class T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
    static_assert(is_unbounded_array_v<T>, "only the array form is provided");
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}

}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 200000
namespace std {

// Reading a double, as the tools' option reader does; strtod on a terminated copy, with
// from_chars's rules: no leading space or plus sign, no hexadecimal without the format
// that asks for it (the only format given here is the general one).
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    if (first == last || *first == ' ' || *first == '+' || (*first >= '\t' && *first <= '\r'))
        return {first, errc::invalid_argument};
    const string text(first, last);
    const char* begin = text.c_str();
    if (text.find_first_of("xX") != string::npos) return {first, errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const double v = strtod(begin, &end);
    if (end == begin) return {first, errc::invalid_argument};
    const char* ptr = first + (end - begin);
    if (errno == ERANGE) return {ptr, errc::result_out_of_range};
    value = v;
    return {ptr, errc{}};
}

}  // namespace std
#endif
