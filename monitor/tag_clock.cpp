/*
 * Converts between UtcTime and the tag's six BCD clock bytes. Flag bits in the hour, day and month
 * bytes carry the 12-hour mode, the year within a four-year cycle and the day of the week.
 */
#include "monitor/tag_clock.h"

#include <algorithm>

namespace morvane {
namespace {

unsigned FromBcd(std::uint8_t byte) {
  const unsigned high = byte >> 4, low = byte & 0x0F;
  if (high > 9 || low > 9) return 99;
  return high * 10 + low;
}

std::uint8_t ToBcd(unsigned value) {
  // Values are clamped so they fit two digits: 123 becomes 0x99.
  value = std::min(value, 99u);
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

}  // namespace

UtcTime DecodeTagClock(const std::uint8_t* b, unsigned pc_year) {
  UtcTime t;
  // The byte counts hundredths, so 0x45 gives 450 ms.
  t.millisecond = FromBcd(b[0]) * 10;
  t.second = FromBcd(b[1]);
  t.minute = FromBcd(b[2]);
  t.hour = FromBcd(b[3] & 0x3F);
  const bool twelve_hour = (b[3] & 0x80) != 0, pm = (b[3] & 0x40) != 0;
  // Example: 0xD1 has both flag bits set and hour 11, so it reads as 23.
  if (twelve_hour && pm) t.hour += 12;
  t.day = FromBcd(b[4] & 0x3F);
  // PC year 2026 rounds down to 2024, and the two cycle bits are added to it.
  t.year = pc_year / 4 * 4 + (b[4] >> 6);
  t.month = FromBcd(b[5] & 0x1F);
  t.day_of_week = b[5] >> 5;
  return t;
}

TagClockBytes EncodeTagClock(const UtcTime& t) {
  // Always encoded as a 24-hour clock. The year modulo 4, times 64, sets bits 6–7 of the day byte,
  // and the weekday modulo 8, times 32, sets bits 5–7 of the month byte.
  return {ToBcd(t.millisecond / 10),
          ToBcd(t.second),
          ToBcd(t.minute),
          ToBcd(t.hour),
          static_cast<std::uint8_t>(ToBcd(t.day) + (t.year % 4) * 64),
          static_cast<std::uint8_t>(ToBcd(t.month) + (t.day_of_week % 8) * 32)};
}

}  // namespace morvane
