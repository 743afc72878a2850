// Portability: the few C++20 library pieces the engine uses that the
// browser build's standard library (libc++ 13) lacks, under one name for
// both builds, chosen by what the standard library says it has (its feature
// macros), not by the platform. With the desktop's every name here is the
// standard one; with one that lacks them:
//   - coroutines come from <experimental/coroutine>, brought into std;
//   - port::BitCast is memcpy-based (no std::bit_cast);
//   - port::FloatToChars / port::DoubleFromChars stand in for floating-point
//     std::to_chars / std::from_chars: the shortest text that reads back as
//     the same float (fixed or scientific, whichever is shorter, as
//     std::to_chars writes it), and a strict reader (no leading blanks, no
//     '+', no hexadecimal, the whole number or nothing).
#pragma once
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

#if !__has_include(<coroutine>) && __has_include(<experimental/coroutine>)
#define PONDRA_EXPERIMENTAL_COROUTINE 1
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#pragma clang diagnostic ignored "-Wdeprecated"
#include <experimental/coroutine>
#pragma clang diagnostic pop
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#else
#include <coroutine>
#endif
#include <bit>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::port {

template <class To, class From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if !defined(__cpp_lib_bit_cast)
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#else
  return std::bit_cast<To>(from);
#endif
}

// The shortest round-tripping digits of a float, laid out the way
// std::to_chars without a format does it (built on printf and strtof; the
// desktop build checks it against the standard library).
inline std::to_chars_result PrintfFloatToChars(char* first, char* last, float value) {
  char text[64];
  int length = 0;
  if (std::isnan(value)) {
    length = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    length = std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
  } else if (value == 0) {
    length = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-0" : "0");
  } else {
    int digits = 1;
    char scientific[48];
    for (; digits <= 9; ++digits) {
      std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
      if (std::strtof(scientific, nullptr) == value) break;
    }
    // Mantissa digits and exponent of the shortest form.
    const char* e = std::strchr(scientific, 'e');
    int exponent = std::atoi(e + 1);
    // Scientific as std::to_chars writes it: no trailing zeros are possible
    // at the shortest length, the exponent has at least two digits.
    const char* sci = scientific;
    char fixed[64];
    int decimals = digits - 1 - exponent;
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals > 0 ? decimals : 0, double(value));
    const char* chosen = std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
    length = std::snprintf(text, sizeof text, "%s", chosen);
  }
  if (length < 0 || last - first < length) return {last, std::errc::value_too_large};
  std::memcpy(first, text, size_t(length));
  return {first + length, std::errc()};
}

// std::from_chars for a double in its general format, built on strtod.
inline std::from_chars_result StrtodDoubleFromChars(const char* first, const char* last, double& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  bool digit = p != last && ((*p >= '0' && *p <= '9') || *p == '.');
  bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  bool word = p != last && (*p == 'i' || *p == 'I' || *p == 'n' || *p == 'N');
  if (!digit && !word) return {first, std::errc::invalid_argument};
  if (hex) {  // the general format reads the "0" and stops at the 'x'
    value = *first == '-' ? -0.0 : 0.0;
    return {p + 1, std::errc()};
  }
  const std::string text(first, last);  // strtod needs the end marked
  char* end = nullptr;
  errno = 0;
  double read = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE && std::isinf(read)) return {stop, std::errc::result_out_of_range};
  value = read;
  return {stop, std::errc()};
}

// Floating-point to_chars and from_chars came together (__cpp_lib_to_chars).
#if defined(__cpp_lib_to_chars)
inline std::to_chars_result FloatToChars(char* first, char* last, float value) {
  return std::to_chars(first, last, value);
}
inline std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
#else
inline std::to_chars_result FloatToChars(char* first, char* last, float value) {
  return PrintfFloatToChars(first, last, value);
}
inline std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
  return StrtodDoubleFromChars(first, last, value);
}
#endif

}  // namespace engine::port
