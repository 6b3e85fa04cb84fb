/*
 * Implements the stateless helpers for random draws, list parsing and counter text.
 */
#include "core/Utility.h"

#include <charconv>

namespace sl {

Color Utility::RandomColor() {
  const float r = Random::Range(0.325f, 1.0f);
  std::array<float, 3> channels{0.325f, 1.0f, r};
  Shuffle(channels);
  return Color(channels[0], channels[1], channels[2], 1.0f);
}

Vector2 Utility::RandomVector2() { return Random::insideUnitCircle(); }

// The draw runs from 0 to nRange - 1, so 30 in 100 succeeds on 0 to 29, and 0 never succeeds.
bool Utility::ProbilityHappen(int32_t nProbility, int32_t nRange) { return Random::Range(0, nRange) < nProbility; }

std::vector<int32_t> Utility::StringIntArray2IntList(const std::string& rString) {
  std::vector<int32_t> result;
  size_t start = 0;
  // start may equal the size, so the empty piece after a trailing bar is visited and skipped: "3|"
  // moves start from 0 to 2, then to 3, which ends the loop.
  while (start <= rString.size() && !rString.empty()) {
    size_t bar = rString.find('|', start);
    if (bar == std::string::npos) bar = rString.size();
    const char* first = rString.data() + start;
    const char* last = rString.data() + bar;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // Only a whole piece of optional '-' and digits that fits counts.
    if (first != last && ec == std::errc() && end == last) result.push_back(value);
    start = bar + 1;
  }
  return result;
}

std::string Utility::FormatNumber(int32_t nNumber) {
  // Division truncates, so 9999 gives "9K" and 1999999 gives "1M".
  if (nNumber <= 9998) return std::to_string(nNumber < 0 ? 0 : nNumber);
  if (nNumber <= 999999) return std::to_string(nNumber / 1000) + "K";
  if (nNumber <= 999999999) return std::to_string(nNumber / 1000000) + "M";
  return "NAN";
}

}  // namespace sl
