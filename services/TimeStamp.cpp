/*
 * Converts clock ticks to calendar text with integer arithmetic alone, dropping fractions of a
 * second.
 */
#include "services/TimeStamp.h"

#include <cstdio>

#include "platform/DeviceClock.h"

namespace sl {

std::string TimeStamp::Format(int64_t ticks) {
  // Negative ticks become the first representable moment, which also keeps the divisions below
  // free of negative operands.
  if (ticks < 0) ticks = 0;
  int64_t days = ticks / DeviceClock::kTicksPerDay;
  const int64_t secondOfDay = (ticks % DeviceClock::kTicksPerDay) / DeviceClock::kTicksPerSecond;
  // Civil date from days since 0001-01-01 (Howard Hinnant's algorithm, which
  // counts from 0000-03-01: 306 days earlier).
  days += 306;
  // An era is 400 years, or 146097 days, after which the leap-year pattern repeats.
  const int64_t era = days / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, putting the leap day last. Ticks 0 give doy 306, mp 10, day 1, month
  // 1 and year 0 + 1, so 0001-01-01.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(secondOfDay / 3600),
                static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
  return text;
}

std::string TimeStamp::Now() { return Format(DeviceClock::NowTicks()); }

}  // namespace sl
