// The few C++20 library pieces the game uses that an older standard library
// (the browser build's) lacks, under one name for every build: coroutine
// handles, bit_cast, from_chars for floating point, and whether threads run.
// Where the library has them, these are the standard ones.
#pragma once

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>

#if __has_include(<coroutine>)
#include <coroutine>
#define SL_COROUTINE_NS std
#else
#include <experimental/coroutine>
#define SL_COROUTINE_NS std::experimental
#endif

#if __has_include(<bit>)
#include <bit>
#endif

namespace sl::compat {

using SL_COROUTINE_NS::coroutine_handle;
using SL_COROUTINE_NS::suspend_always;
using SL_COROUTINE_NS::suspend_never;

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
To bit_cast(const From& from) noexcept {
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
}
#endif

using std::from_chars;
#if !defined(__cpp_lib_to_chars) && defined(_LIBCPP_VERSION)
// Decimal floating point as std::from_chars reads it (no leading '+' or
// spaces, no hex prefix), through strtod on a bounded copy.
std::from_chars_result FromCharsFloating(const char* first, const char* last, double& value);
inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return FromCharsFloating(first, last, value);
}
inline std::from_chars_result from_chars(const char* first, const char* last, float& value) {
  double d = 0;
  std::from_chars_result r = FromCharsFloating(first, last, d);
  if (r.ec == std::errc()) value = static_cast<float>(d);
  return r;
}
#define SL_COMPAT_FROM_CHARS_FLOATING 1
#endif

// Whether std::thread can start a thread (a browser build without workers cannot).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

}  // namespace sl::compat
