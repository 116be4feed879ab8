#pragma once
// The tag's clock as it travels: six BCD bytes (hundredths, seconds, minutes,
// hours, day with the year in a four-year cycle in bits 6-7, month with the day
// of week in bits 5-7).

#include <array>
#include <cstdint>

#include "platform/clock.h"

namespace morvane {

using TagClockBytes = std::array<std::uint8_t, 6>;

// The tag only knows the year within a four-year cycle; the cycle is taken from
// the PC's year (PC year 2026 and cycle year 1 give 2025). A field with a
// nibble of 10 or more reads as 99.
UtcTime DecodeTagClock(const std::uint8_t* bytes, unsigned pc_year);

// 24-hour clock; every field is clamped to 99 before it becomes BCD.
TagClockBytes EncodeTagClock(const UtcTime& time);

}  // namespace morvane
