/*
 * Checks EncodeTagClock and DecodeTagClock, which convert between UtcTime and the tag's six BCD
 * clock bytes. It also checks FormatLogDate, which turns a decoded time into the text shown in
 * logs and statuses. Decoding takes a PC year, which places the tag's year within its cycle.
 */
#include "monitor/tag_clock.h"

#include <gtest/gtest.h>

#include "platform/log_date.h"

namespace morvane {
namespace {

TEST(TagClock, EncodesTheLastMomentOf2027) {
  // Friday 31 December 2027, 23:59:59.995.
  const UtcTime t{2027, 12, 31, 23, 59, 59, 995, 5};
  // Milliseconds are kept only to hundredths, so 995 ms goes into the first byte as 99.
  EXPECT_EQ(EncodeTagClock(t), (TagClockBytes{0x99, 0x59, 0x59, 0x23, 0xF1, 0xB2}));
}

TEST(TagClock, DecodesWhatItEncodesWithinTheYearCycle) {
  const UtcTime t{2025, 2, 28, 7, 5, 9, 120, 5};
  const UtcTime back = DecodeTagClock(EncodeTagClock(t).data(), 2026);
  EXPECT_EQ(back.year, 2025u);  // cycle 2024 + 1
  EXPECT_EQ(back.month, 2u);
  EXPECT_EQ(back.day, 28u);
  EXPECT_EQ(back.hour, 7u);
  EXPECT_EQ(back.minute, 5u);
  EXPECT_EQ(back.second, 9u);
  EXPECT_EQ(back.millisecond, 120u);
  EXPECT_EQ(back.day_of_week, 5u);
}

TEST(TagClock, TwelveHourPmAddsTwelveAndBadDigitsReadAs99) {
  // With 0xC3 in the hour byte the decoded hour is 15, while 0x83 gives 3, so the extra 0x40 bit
  // is what adds twelve.
  const std::uint8_t pm[6] = {0x00, 0x00, 0x30, 0xC3, 0x15, 0x06};
  EXPECT_EQ(DecodeTagClock(pm, 2026).hour, 15u);
  const std::uint8_t am_flag_only[6] = {0x00, 0x00, 0x30, 0x83, 0x15, 0x06};
  EXPECT_EQ(DecodeTagClock(am_flag_only, 2026).hour, 3u);

  // Each byte with a nibble above 9 decodes as 99, and the hundredths byte then gives 99 × 10 =
  // 990 milliseconds.
  const std::uint8_t bad[6] = {0xA0, 0x5F, 0x00, 0x00, 0x01, 0x1A};
  const UtcTime t = DecodeTagClock(bad, 2026);
  EXPECT_EQ(t.millisecond, 990u);
  EXPECT_EQ(t.second, 99u);
  EXPECT_EQ(t.month, 99u);
}

TEST(TagClock, EncodingClampsFieldsTo99) {
  // 150 seconds cannot fit in two BCD digits, so byte 1 holds the largest value, 0x99.
  const UtcTime t{2024, 1, 1, 0, 0, 150, 0, 1};
  EXPECT_EQ(EncodeTagClock(t)[1], 0x99);
}

TEST(LogDate, MonthsOutsideTheCalendarAreNumbers) {
  // Months 1 to 12 print as names and any other month as its plain number with no padding, as "0"
  // shows, while the day always keeps two digits.
  EXPECT_EQ(FormatLogDate({2026, 12, 4, 20, 33, 40, 0, 5}), "04-Dec-2026 20:33:40");
  EXPECT_EQ(FormatLogDate({2026, 13, 4, 20, 33, 40, 0, 5}), "04-13-2026 20:33:40");
  EXPECT_EQ(FormatLogDate({2026, 99, 99, 99, 99, 99, 0, 5}), "99-99-2026 99:99:99");
  EXPECT_EQ(FormatLogDate({2026, 0, 1, 0, 0, 0, 0, 5}), "01-0-2026 00:00:00");
}

}  // namespace
}  // namespace morvane
