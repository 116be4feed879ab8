#pragma once
// Calendar arithmetic and time texts in UTC. Nothing here reads or changes the
// process time zone.

#include <cstdint>
#include <string>

#include "tdr/number_text.h"

namespace morvane::tdr {

// Seconds since 1970-01-01 00:00:00 UTC of a calendar time. Fields beyond their
// range carry into the next larger field (month 13 is January of the next year,
// day 0 the last day of the month before), as the C library's timegm does.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);

// Writes times as "%Y/%m/%d %H:%M:%S" in UTC. Keeps the text of the last second
// it wrote, because consecutive lines of a file almost always share its minute.
class TimeFormatter {
 public:
  // Whole seconds since 1970.
  void AppendSeconds(LineBuffer& out, std::int64_t seconds);
  // A decoder time: milliseconds rounded from the fraction (a fraction that
  // rounds to 1000 ms moves to the next second), appended as ".%03d" on request.
  void AppendTime(LineBuffer& out, double time, bool with_milliseconds);

 private:
  void MakePrefix(std::int64_t seconds);

  // The text of the minute last written: "YYYY/MM/DD HH:MM:".
  bool cached_ = false;
  std::int64_t minute_ = 0;  // its first second
  char prefix_[17] = {};
};

// The same text as a new string, for tests and one-off texts.
std::string TimeText(double time, bool with_milliseconds);

}  // namespace morvane::tdr
