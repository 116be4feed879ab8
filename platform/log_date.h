#pragma once
// The date text of the action log and of the clock displays:
// "04-Dec-2026 20:33:40". Kept beside the clock so that every layer can show a
// time the same way.

#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace morvane {

// A month outside 1..12 (a tag clock can hold anything) is written as a number.
inline std::string FormatLogDate(const UtcTime& t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char month[16];
  if (t.month >= 1 && t.month <= 12)
    std::snprintf(month, sizeof month, "%s", kMonths[t.month - 1]);
  else
    std::snprintf(month, sizeof month, "%u", t.month);
  char text[80];
  std::snprintf(text, sizeof text, "%02u-%s-%4u %02u:%02u:%02u", t.day, month, t.year, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace morvane
