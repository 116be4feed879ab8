/*
 * Checks DecodeSnapshot, which turns the tag's reply to "O" into a time string, the list of boxes
 * the form fills, and an optional body number and firmware version. Reply builds one full 32-byte
 * reply for a firmware, and ExpectedBoxes gives the boxes a reply cut to a given length must still
 * yield. The main test runs every firmware in kFirmwares against every length from 20 to 32 bytes,
 * and compares both.
 */
#include "monitor/snapshot.h"

#include <gtest/gtest.h>

#include <array>

namespace morvane {
namespace {

// Includes both sides of 149 and 153, the two firmwares at which Reply and ExpectedBoxes change
// what the last four bytes hold.
constexpr std::uint16_t kFirmwares[] = {65, 66, 138, 139, 148, 149, 152, 153, 208, 209};

// Writes v big-endian, with the high byte at r[at] and the low byte at r[at + 1].
void Put(std::array<std::uint8_t, 32>& r, int at, std::uint16_t v) {
  r[at] = static_cast<std::uint8_t>(v >> 8);
  r[at + 1] = static_cast<std::uint8_t>(v);
}

// A tag of this firmware answering "O" in full.
std::array<std::uint8_t, 32> Reply(std::uint16_t firmware) {
  std::array<std::uint8_t, 32> r{0x50, 0x40, 0x33, 0x20, 0x84, 0xB2};  // 04-Dec-(cycle+2) 20:33:40
  Put(r, 6, 8000);
  Put(r, 8, 30123);
  Put(r, 10, 51234);
  // The value is stored as two's complement, 65413, and box 202 must show it as -1.23.
  Put(r, 12, static_cast<std::uint16_t>(-123));
  r[14] = 0x41, r[15] = 0xAC, r[16] = 0x00, r[17] = 0x00;  // 21.5f
  Put(r, 18, 180);
  Put(r, 20, 517);
  Put(r, 22, 1234);
  Put(r, 24, 3950);
  Put(r, 26, firmware);
  // From firmware 149, bytes 28-29 and 30-31 are two separate words. Before it they form one
  // value, and the word at 30 is its high half.
  if (firmware >= 149) {
    Put(r, 28, 16300);                            // lnPPFD 2.3
    Put(r, 30, static_cast<std::uint16_t>(-16));  // sensor at -1 °C
  } else {
    Put(r, 28, 0x8000);  // (1 x 65536 + 32768) / 16384 = 6.0
    Put(r, 30, 1);
  }
  return r;
}

// What the form shows for a reply cut to `length` bytes, in the order it is filled.
std::vector<BoxText> ExpectedBoxes(std::size_t length, std::uint16_t firmware) {
  // The first six boxes need no more than 20 bytes, the shortest reply DecodeSnapshot accepts, so
  // they appear at every length.
  std::vector<BoxText> b = {{410, "8000"},  {204, "30123"},  {206, "5123.4"},
                            {202, "-1.23"}, {205, "21.500"}, {117, "180"}};
  if (length >= 24) b.push_back({135, "1234"});
  if (length >= 26) b.push_back({262, "3950"});
  if (length >= 28) b.push_back({178, std::to_string(firmware)});
  // From 30 bytes on, both late boxes are filled, with "---" wherever their data is incomplete.
  // Firmware 149 at 30 bytes gets "2.3000" from bytes 28-29 alone. Firmware 148 at 30 bytes gets
  // "---", because its value also needs bytes 30-31.
  if (length >= 30) {
    b.push_back({520, firmware >= 153 && length >= 32 ? "-1.00" : "---"});
    b.push_back({242, firmware >= 149 ? "2.3000" : length >= 32 ? "6.00" : "---"});
  }
  return b;
}

TEST(Snapshot, EveryLengthAndFirmwareShowsWhatCame) {
  for (std::uint16_t firmware : kFirmwares) {
    const auto reply = Reply(firmware);
    for (std::size_t length = 20; length <= 32; ++length) {
      SCOPED_TRACE("firmware " + std::to_string(firmware) + ", " + std::to_string(length) +
                   " bytes");
      // 2026 is the PC year, which places the year within the cycle carried by byte 4.
      const auto s = DecodeSnapshot(reply.data(), length, 2026);
      ASSERT_TRUE(s.has_value());
      EXPECT_EQ(s->tag_time, "04-Dec-2026 20:33:40");
      EXPECT_EQ(s->boxes, ExpectedBoxes(length, firmware));
      // The body number sits in bytes 20-21, so a reply shorter than 22 bytes yields neither it
      // nor a version. From 22 to 27 bytes the version reads 1, and the real firmware appears once
      // bytes 26-27 arrive at 28 bytes.
      if (length < 22) {
        EXPECT_FALSE(s->body_number.has_value());
        EXPECT_FALSE(s->firmware_version.has_value());
      } else {
        EXPECT_EQ(s->body_number, 517);
        EXPECT_EQ(s->firmware_version, length >= 28 ? firmware : 1);
      }
    }
  }
}

TEST(Snapshot, FewerThanTwentyBytesIsNoAnswer) {
  const auto reply = Reply(213);
  for (std::size_t length : {0u, 1u, 19u}) EXPECT_FALSE(DecodeSnapshot(reply.data(), length, 2026));
}

// Byte 4 holds the day in its low bits and the cycle year in its top two bits. With PC year 2026,
// cycle year 1 gives 2025.
TEST(Snapshot, TagYearComesFromThePcCycleAndBadMonthsShowAsNumbers) {
  auto reply = Reply(213);
  reply[4] = 0x44;  // day 4, cycle year 1
  reply[5] = 0x13;  // month 13
  const auto s = DecodeSnapshot(reply.data(), 32, 2026);
  EXPECT_EQ(s->tag_time, "04-13-2025 20:33:40");
  // 0x1C has a low digit above 9, and a bad BCD digit reads as 99.
  reply[5] = 0x1C;  // not BCD
  EXPECT_EQ(DecodeSnapshot(reply.data(), 32, 2026)->tag_time, "04-99-2025 20:33:40");
}

}  // namespace
}  // namespace morvane
