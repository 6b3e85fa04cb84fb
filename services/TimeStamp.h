// Local date and time of the device clock as text, "2026-12-23T15:00:00",
// the form DeviceClock::Parse reads back. The local providers stamp their
// records with it.
#pragma once

#include <cstdint>
#include <string>

namespace sl {

class TimeStamp {
 public:
  // Ticks of 100 ns since 0001-01-01 00:00 as "YYYY-MM-DDTHH:MM:SS".
  static std::string Format(int64_t ticks);
  // The device clock now.
  static std::string Now();
};

}  // namespace sl
