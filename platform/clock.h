#pragma once
// Wall clock, steady clock and sleeping, behind one interface so that tests can
// fix the date that logs and clock commands see.

#include <chrono>
#include <cstdint>
#include <string>

namespace morvane {

// A calendar time in UTC, with milliseconds (the fields of a Windows SYSTEMTIME).
struct UtcTime {
  unsigned year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  unsigned day_of_week = 4;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime NowUtc() = 0;
  virtual std::uint64_t SteadyMs() = 0;
  virtual void SleepMs(unsigned ms) = 0;
};

// The real clocks of the machine.
Clock& SystemClock();

UtcTime ToUtc(std::chrono::system_clock::time_point t);

// This machine's network host name, or "Unknown" when it cannot be learnt.
std::string HostName();

}  // namespace morvane
