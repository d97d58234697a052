#pragma once
// Included before every source of the WebAssembly build: what the C++ library of
// Debian's emscripten (3.1.6) lacks of C++20 and the engine uses, with the standard's
// meaning.
#include <cstddef>
#include <memory>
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
