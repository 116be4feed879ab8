/*
 * Checks FrameChecksum on fixed and random blocks, BuildCommandFrame on both sides of firmware
 * 200, and the per-length delays PacingMs returns. The expected checksums fit an 8-bit sum whose
 * carry is added back in and which is then inverted. For example, "abc" sums to 0x126, folds to
 * 0x27 and inverts to 0xD8. Appending that byte makes a block check to zero, as a framed command
 * does.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "link/command_frame.h"
#include "link/frame_checksum.h"

namespace morvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t Checksum(const Bytes& bytes) {
  return FrameChecksum(bytes.data(), bytes.size());
}

TEST(FrameChecksumTest, KnownBlocks) {
  const struct {
    Bytes data;
    std::uint8_t expected;
  } cases[] = {
      {{}, 0xFF},           {{0x61, 0x62, 0x63}, 0xD8},  // "abc"
      {{0x56, 0x98}, 0x11}, {{0x00}, 0xFF},
      {{0xFF}, 0x00},       {{0xFF, 0xFF}, 0x00},  // the carry wraps around
      {{0x80, 0x80}, 0xFE},                        // 0x100 folds to 0x01
      {{0x06}, 0xF9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Checksum(c.data), c.expected) << "over " << c.data.size() << " bytes";
  }
}

TEST(FrameChecksumTest, BlockFollowedByItsChecksumChecksToZero) {
  std::mt19937 random(7);
  // A fixed seed and lengths from 0 to 294 in steps of 7 make every run the same.
  for (int length = 0; length < 300; length += 7) {
    Bytes block(static_cast<std::size_t>(length));
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    block.push_back(Checksum(block));
    EXPECT_EQ(Checksum(block), 0) << "length " << length;
    // Any single changed byte is caught.
    block[block.size() / 2] ^= 0x10;
    EXPECT_NE(Checksum(block), 0) << "length " << length;
  }
}

TEST(CommandFrameTest, FramingFollowsTheFirmwareGeneration) {
  const Bytes payload = {0x00, 0x01, 0x02, 0x00, 0x01, 0x00};
  const struct {
    std::uint8_t command;
    Bytes payload;
    std::uint16_t firmware;
    Bytes expected;
  } cases[] = {
      {0x56, {}, 0, {0x56}},
      {0x56, {}, 199, {0x56}},
      {0x56, {}, 200, {0x56, 0x98, 0x11}},
      {0xF3, payload, 150, {0xF3, 0x00, 0x01, 0x02, 0x00, 0x01, 0x00}},
      {0xBE, {}, 213, {0xBE, 0x00, 0x41}},  // the echo wraps modulo 256
  };
  // Below 200 the command goes out bare or with its payload. From 200 on, an echo (the command +
  // 0x42, modulo 256) and a checksum follow, so 0x56 gets 0x98 and then 0x11.
  for (const auto& c : cases) {
    EXPECT_EQ(BuildCommandFrame(c.command, c.payload.data(), c.payload.size(), c.firmware),
              c.expected)
        << "command " << int{c.command} << " at firmware " << c.firmware;
  }
}

TEST(CommandFrameTest, FramedCommandWithPayloadChecksOverTheWholeFrame) {
  const Bytes payload = {0x00, 0x01, 0x02, 0x00, 0x01, 0x00};
  const Bytes frame = BuildCommandFrame(0xF3, payload.data(), payload.size(), 200);
  // The frame is the command, six payload bytes, the echo at 7, and at 8 the checksum over bytes 0
  // to 7.
  ASSERT_EQ(frame.size(), 9u);
  EXPECT_EQ(frame[7], 0xF3 + 0x42 - 0x100);
  EXPECT_EQ(frame[8], FrameChecksum(frame.data(), 8));
  EXPECT_EQ(Checksum(frame), 0);
}

TEST(CommandFrameTest, PacingIsOneCharacterAt57600PerByte) {
  const struct {
    std::size_t length;
    unsigned ms;
  } cases[] = {{1, 0}, {3, 0}, {5, 0}, {6, 1}, {11, 1}, {12, 2}, {259, 44}, {531, 92}};
  // The values fit ten bit times per byte at 57600 baud, rounded down: 259 bytes take 44.97 ms,
  // giving 44, and 5 bytes take 0.87 ms, giving 0.
  for (const auto& c : cases) EXPECT_EQ(PacingMs(c.length), c.ms) << c.length << " bytes";
}

}  // namespace
}  // namespace morvane
