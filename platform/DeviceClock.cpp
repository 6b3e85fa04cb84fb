/*
 * Converts local calendar time to a tick count, either from the system clock or from text. Both
 * routes split the time into date and clock fields and end in the same day arithmetic, so their
 * results compare directly. A pinned value, shared by the whole process, replaces the system clock
 * until it is cleared; it stands still meanwhile and has no effect on parsing.
 */
#include "platform/DeviceClock.h"

#include <charconv>
#include <chrono>
#include <ctime>

namespace sl {
namespace {
std::optional<int64_t> gPinned;

// Days from 0001-01-01 to the given civil date (Howard Hinnant's algorithm,
// shifted from the 1970 epoch).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day comes last and shifts no other month. For
  // 2024-03-01, era is 5, yoe 24, doy 0 and doe 8766: 19783 days from 1970, 738945 from year 1.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t fromEpoch = era * 146097 + static_cast<int64_t>(doe) - 719468;
  return fromEpoch + 719162;  // 0001-01-01 lies 719162 days before 1970-01-01
}

// Decimal digits only: no sign, no spaces.
bool ParseInt(std::string_view s, int& out) {
  // from_chars alone would accept a leading minus.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

int64_t DeviceClock::FromCivil(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kTicksPerDay +
         (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond;
}

int64_t DeviceClock::NowTicks() {
  if (gPinned) return *gPinned;
  auto now = std::chrono::system_clock::now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1'000'000);
  std::tm local{};
  localtime_r(&secs, &local);
  // tm holds whole seconds, so the microseconds are added apart, at 10 ticks each.
  return FromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                   local.tm_sec) +
         (us % 1'000'000) * 10;
}

void DeviceClock::Pin(int64_t ticks) { gPinned = ticks; }
void DeviceClock::Unpin() { gPinned.reset(); }
bool DeviceClock::pinned() { return gPinned.has_value(); }

std::optional<int64_t> DeviceClock::Parse(std::string_view t) {
  // YYYY-MM-DDTHH:MM[:SS]
  if (t.size() != 16 && t.size() != 19) return std::nullopt;
  // The length check above keeps these fixed indexes in range.
  if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':') return std::nullopt;
  int y, mo, d, h, mi, s = 0;
  if (!ParseInt(t.substr(0, 4), y) || !ParseInt(t.substr(5, 2), mo) || !ParseInt(t.substr(8, 2), d) ||
      !ParseInt(t.substr(11, 2), h) || !ParseInt(t.substr(14, 2), mi))
    return std::nullopt;
  if (t.size() == 19 && (t[16] != ':' || !ParseInt(t.substr(17, 2), s))) return std::nullopt;
  // February gets 29 days here; the leap test below then refuses 1900-02-29 but passes 2000-02-29.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59) return std::nullopt;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return std::nullopt;
  return FromCivil(y, mo, d, h, mi, s);
}

}  // namespace sl
