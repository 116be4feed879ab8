// Accelerometer blocks: the shared buffer, its spread of times, its flushes and
// blocks too long for the tag's buffer.

#include <gtest/gtest.h>

#include "decode_helper.h"

namespace morvane::tdr {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::DecodeBytes;

// A regime 2 block at 100 s after 1970 (00:01:40), 1 s apart, first depth 1.0 m.
Bytes DepthBlockAt100() {
  return {0xFB, 0x02, 0x46, 0x01, 0x01, 0x00, 0x01, 0x28, 0x00, 0x00, 0x64, 0x00, 0x0A};
}

// An accelerometer block of `samples`: first 4096 4352 4096, then alternating
// steps of +1 and -1 on every axis.
Bytes AccBlock(int samples, bool end = true) {
  Bytes bytes = {0xF8, 0x10, 0x00, 0x11, 0x00, 0x10, 0x00};
  for (int i = 1; i < samples; ++i) {
    std::uint8_t step = i % 2 ? 0x01 : 0x79;
    bytes.insert(bytes.end(), {step, step, step});
  }
  if (end) bytes.push_back(0xF9);
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(AccBlock, CloseBlocksShareOneBufferSpreadEvenlyOverTheirSpan) {
  // Blocks before the second and third depth samples: they end at 100 s and 101 s.
  auto decoded =
      DecodeBytes(Concat({DepthBlockAt100(), AccBlock(25), {0x01}, AccBlock(25), {0x01, 0xFF}}));
  auto lines = Lines(decoded.accel);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0], "DATE(UTC)\tX\tY\tZ");
  EXPECT_EQ(lines[1], "1970/01/01 00:01:39.000\t0.0000\t1.0000\t0.0000");
  EXPECT_EQ(lines[2], "1970/01/01 00:01:39.040\t0.0039\t1.0039\t0.0039");
  EXPECT_EQ(lines[26].substr(0, 23), "1970/01/01 00:01:40.000");
  EXPECT_EQ(lines[50].substr(0, 23), "1970/01/01 00:01:40.960");
  EXPECT_EQ(decoded.result.lines.accel, 50u);
  EXPECT_EQ(decoded.result.lines.tdr, 3u);
  EXPECT_TRUE(decoded.result.ok);
}

TEST(AccBlock, ABlockMoreThanTenSecondsAfterTheBufferFlushesItFirst) {
  // The second block ends at 112 s, so it starts 11 s after the first one ended.
  Bytes quiet(12, 0x01);
  auto decoded =
      DecodeBytes(Concat({DepthBlockAt100(), AccBlock(2), quiet, AccBlock(4), {0x01, 0xFF}}));
  auto lines = Lines(decoded.accel);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1].substr(0, 23), "1970/01/01 00:01:39.000");
  EXPECT_EQ(lines[2].substr(0, 23), "1970/01/01 00:01:39.500");
  EXPECT_EQ(lines[3].substr(0, 23), "1970/01/01 00:01:51.000");
  EXPECT_EQ(lines[6].substr(0, 23), "1970/01/01 00:01:51.750");
}

TEST(AccBlock, BlocksOfALongIntervalCoverItAndFollowOnWithoutFlush) {
  // 12 s interval: each block covers the 12 s before it, so the two are contiguous.
  Bytes depth = {0xFB, 0x02, 0x46, 0x01, 0x01, 0x00, 0x01, 0x28, 0x00, 0x04, 0xB0, 0x00, 0x0A};
  auto decoded = DecodeBytes(Concat({depth, AccBlock(2), {0x01}, AccBlock(4), {0x01, 0xFF}}));
  auto lines = Lines(decoded.accel);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1].substr(0, 23), "1970/01/01 00:01:28.000");
  EXPECT_EQ(lines[2].substr(0, 23), "1970/01/01 00:01:32.000");
  EXPECT_EQ(lines[6].substr(0, 23), "1970/01/01 00:01:48.000");
}

TEST(AccBlock, ScaleAndOffsetComeFromTheInfoBlock) {
  // 512 counts per g and offset 8: raw 4096 is 0.0 g, 4352 is -7.5 g.
  Bytes info = testing::InfoBlock(200);
  info[2 + 21] = 0x02;
  info[2 + 23] = 8;
  auto decoded = DecodeBytes(Concat({info, DepthBlockAt100(), AccBlock(1), {0xFF}}));
  EXPECT_EQ(Lines(decoded.accel).at(1), "1970/01/01 00:01:39.000\t0.0000\t0.5000\t0.0000");
}

TEST(AccBlock, OverlongBlockKeepsWhatFitsAndTheConversionGoesOn) {
  auto decoded = DecodeBytes(Concat({DepthBlockAt100(), AccBlock(150), {0x01, 0x01, 0xFF}}));
  EXPECT_FALSE(decoded.result.ok);
  EXPECT_EQ(decoded.result.error_text.rfind("ACC block longer than 99 samples at byte ", 0), 0u)
      << decoded.result.error_text;
  EXPECT_EQ(decoded.result.lines.accel, 100u);
  EXPECT_EQ(decoded.result.lines.tdr, 3u) << "the depth block reads on after the block";
  int fatal = 0;
  for (const auto& w : decoded.warnings) fatal += w == "ACC OVERFLOW: FATAL";
  EXPECT_EQ(fatal, 1);
}

TEST(AccBlock, BlockCutShortStillEndsTheConversionCleanly) {
  Bytes bytes = Concat({DepthBlockAt100(), AccBlock(30, /*end=*/false)});
  for (std::size_t cut = DepthBlockAt100().size(); cut <= bytes.size(); ++cut) {
    auto decoded = DecodeBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    EXPECT_TRUE(decoded.result.truncated);
    EXPECT_TRUE(decoded.result.ok);
  }
}

}  // namespace
}  // namespace morvane::tdr
