/*
 * Parses a floating-point number with strtod, first refusing or cutting off what strtod accepts
 * beyond from_chars, and reports where it stopped as a position in the caller's own buffer. The
 * value is written only on success.
 */
#include "platform/Compat.h"

#ifdef SL_COMPAT_FROM_CHARS_FLOATING

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace sl::compat {

std::from_chars_result FromCharsFloating(const char* first, const char* last, double& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // strtod also takes spaces, '+' and hexadecimal; from_chars takes none of them.
  if (p == last || std::isspace(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-')
    return {first, std::errc::invalid_argument};
  std::string text(first, last);
  // Cuts the copy after the zero, so "0x1F" reads as 0 and stops at the x.
  if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(static_cast<size_t>(p - first) + 1);
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = d;
  return {stop, std::errc()};
}

}  // namespace sl::compat

#endif
