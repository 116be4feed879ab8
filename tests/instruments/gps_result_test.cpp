// The snapshot result turned into the dialog's texts and the results file's line.

#include "instruments/gps_result.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/instruments/scripted_instruments.h"

namespace morvane {
namespace {

// Copies the 144-byte result from GpsResultBytes into a zeroed GpsResult, which must hold at least
// that many bytes. Its satellite records start out all zero.
GpsResult Result(unsigned satellites) {
  const auto bytes = testing::GpsResultBytes(satellites);
  GpsResult r{};
  std::copy(bytes.begin(), bytes.end(), r.begin());
  return r;
}

// Record i starts at byte 16 + 10 × i, so record 1 is bytes 26 to 35 and record 11 ends at 135,
// just before the max figure at 136. Bytes 1, 6, 7 and 9 of a record keep their zeros.
void PutRecord(GpsResult& r, unsigned i, std::uint8_t number, std::uint16_t pseudorange,
               std::uint16_t strength, std::uint8_t second_figure) {
  std::uint8_t* record = &r[16 + 10 * i];
  record[0] = number;
  record[2] = static_cast<std::uint8_t>(pseudorange >> 8);
  record[3] = static_cast<std::uint8_t>(pseudorange);
  record[4] = static_cast<std::uint8_t>(strength);  // low byte first
  record[5] = static_cast<std::uint8_t>(strength >> 8);
  record[8] = second_figure;
}

TEST(GpsResult, NoSatellitesGivesEmptyListsAndALineWithoutPairs) {
  const GpsResultTexts t = DescribeGpsResult(Result(0));
  EXPECT_EQ(t.satellite_count, "0");
  EXPECT_EQ(t.satellite_numbers, "");
  EXPECT_EQ(t.pseudoranges, "");
  EXPECT_EQ(t.signal_strengths, "");
  EXPECT_EQ(t.temperature, "24");
  EXPECT_EQ(t.frequency_offset, "17");
  EXPECT_EQ(t.max, "1200");
  EXPECT_EQ(t.noise_floor, "300");
  // The same 452 appears here with two decimals and in the log line with one.
  EXPECT_EQ(t.scaled, "45.20");
  EXPECT_EQ(t.log_line, "2026/12/13 01:20:35 0 H 3 45.2");
}

TEST(GpsResult, SatelliteRecordsInListsAndLine) {
  GpsResult r = Result(2);
  PutRecord(r, 0, 5, 0x1A2B, 0x0312, 41);
  PutRecord(r, 1, 23, 0x00FF, 650, 7);
  const GpsResultTexts t = DescribeGpsResult(r);
  // Numbers are two decimal digits and pseudoranges are four lowercase hex digits, each followed
  // by a space. Strength 0x0312 is shown as 786, then the byte at record offset 8 follows in
  // parentheses.
  EXPECT_EQ(t.satellite_numbers, "05 23 ");
  EXPECT_EQ(t.pseudoranges, "1a2b 00ff ");
  EXPECT_EQ(t.signal_strengths, "786 (41) 650 (7) ");
  EXPECT_EQ(t.log_line, "2026/12/13 01:20:35 2 H 3 05 1a2b 23 00ff 45.2");
}

TEST(GpsResult, MoreThanTwelveSatellitesAreListedAsTwelve) {
  GpsResult r = Result(200);
  // Only the first twelve records are filled; a thirteenth would start at byte 136, where the
  // figures begin.
  for (unsigned i = 0; i < 12; ++i)
    PutRecord(r, i, static_cast<std::uint8_t>(i + 1), 0x100, 500, 30);
  const GpsResultTexts t = DescribeGpsResult(r);
  EXPECT_EQ(t.reported_satellites, 200u);
  EXPECT_EQ(t.listed_satellites, 12u);
  EXPECT_EQ(t.satellite_count, "200");
  EXPECT_EQ(t.satellite_numbers, "01 02 03 04 05 06 07 08 09 10 11 12 ");
  // The line's count matches the pairs that follow it; the figures after the
  // records are not read as satellites.
  EXPECT_EQ(t.log_line.rfind("2026/12/13 01:20:35 12 H 3 01 0100 02 0100", 0), 0u) << t.log_line;
  // The last 13 characters are record 12's pair and the scaled value.
  EXPECT_EQ(t.log_line.substr(t.log_line.size() - 13), " 12 0100 45.2");
}

}  // namespace
}  // namespace morvane
