// std::bit_cast for a C++ library that lacks it (the libc++ of Debian's
// Emscripten), from the compiler's own builtin. Included before every
// source of the browser build.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
