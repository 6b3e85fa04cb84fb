// The device clock: local date and time as ticks of 100 ns since 00:00 of
// 1 January of year 1 (proleptic Gregorian). Tests and scripts can pin it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sl {

class DeviceClock {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 864'000'000'000;

  // Local now, or the pinned time.
  static int64_t NowTicks();
  // Pins the clock to a fixed local time; Unpin returns to the system clock.
  static void Pin(int64_t ticks);
  static void Unpin();
  static bool pinned();

  // Ticks of a local calendar date and time.
  static int64_t FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  // Parses "YYYY-MM-DDTHH:MM" (seconds optional); nullopt when malformed.
  static std::optional<int64_t> Parse(std::string_view text);
  // Monday 0 ... Sunday 6 (day 0 of the count was a Monday).
  static int Weekday(int64_t ticks) { return static_cast<int>((ticks / kTicksPerDay) % 7); }
};

}  // namespace sl
