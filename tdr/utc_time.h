#pragma once
// Calendar arithmetic and time texts in UTC. Nothing here reads or changes the
// process time zone.

#include <cstdint>
#include <string>

namespace morvane::tdr {

// Seconds since 1970-01-01 00:00:00 UTC of a calendar time. Fields beyond their
// range carry into the next larger field (month 13 is January of the next year,
// day 0 the last day of the month before), as the C library's timegm does.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);

// Writes times as "%Y/%m/%d %H:%M:%S" in UTC. Keeps the date text of the last
// day it wrote, because consecutive lines of a file almost always share it.
class TimeFormatter {
 public:
  // Whole seconds since 1970.
  void AppendSeconds(std::string& out, std::int64_t seconds);
  // A decoder time: milliseconds rounded from the fraction (a fraction that
  // rounds to 1000 ms moves to the next second), appended as ".%03d" on request.
  void AppendTime(std::string& out, double time, bool with_milliseconds);

 private:
  std::int64_t cached_day_ = INT64_MIN;
  char cached_date_[11] = {};  // "YYYY/MM/DD "
};

// The same text as a new string, for tests and one-off texts.
std::string TimeText(double time, bool with_milliseconds);

}  // namespace morvane::tdr
