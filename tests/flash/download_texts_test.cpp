// What a download shows and writes besides the flash bytes: the progress
// texts, the entire-flash header and the sorting of debug text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "flash/debug_split.h"
#include "flash/download_progress.h"
#include "flash/entire_flash_header.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

TEST(DownloadProgress, BarKilobytesAndTimeLeft) {
  EXPECT_EQ(ProgressPercent(0, 600), 0);
  EXPECT_EQ(ProgressPercent(599, 600), 99);
  EXPECT_EQ(ProgressPercent(0, 0), 0);
  // Large counts do not overflow on the way to a percentage.
  EXPECT_EQ(ProgressPercent(0xF0000000u, 0xFFFFFFFFu), 93);

  EXPECT_EQ(TransferredText(0), "0.0");
  EXPECT_EQ(TransferredText(600), "0.6");
  EXPECT_EQ(TransferredText(1048576), "1024.0");

  EXPECT_EQ(TimeRemainingText(0, 1000, 500), "---:--");
  EXPECT_EQ(TimeRemainingText(100, 1000, 0), "---:--");
  // 1000 bytes in 2 s: 500 B/s, 93500 bytes left = 187 s.
  EXPECT_EQ(TimeRemainingText(1000, 94500, 2000), "03:07");
  EXPECT_EQ(TimeRemainingText(1000, 1000, 2000), "00:00");
  // An hour and more keeps counting minutes.
  EXPECT_EQ(TimeRemainingText(1, 6001, 1000), "100:00");
}

TEST(EntireFlashHeader, MagicFirmwareAndRegionStartsLittleEndian) {
  FlashMap map;
  map.buffers.start = 0;
  map.tdr.start = 4096;
  map.debug.start = 1024000;
  const auto h = EntireFlashHeader(213, map);
  const std::array<std::uint8_t, 16> expected = {0xFA, 0xD5, 0xD5, 0x00, 0,    0,    0,    0,
                                                 0x00, 0x10, 0x00, 0x00, 0x00, 0xA0, 0x0F, 0x00};
  EXPECT_EQ(h, expected);
}

class DebugSplit : public ::testing::Test {
 protected:
  std::string Split(const std::string& text, const std::string& name = "512_debug.txt") {
    path_ = dir_ / name;
    std::ofstream(path_, std::ios::binary) << text;
    SplitDebugText(path_);
    return path_;
  }
  std::string Out(const std::string& suffix) { return ReadFile(dir_ / ("512" + suffix)); }
  bool Exists(const std::string& suffix) {
    return std::filesystem::exists(dir_ / ("512" + suffix));
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(DebugSplit, EachKindOfLineGoesToItsFile) {
  Split(
      "Sample 0001 depth=12.5\n"
      "LOG: battery 3.9V\n"
      "gps: 12 sats\n"
      "2011/03/15 12:00:00 fix\n"
      "2011-03-15 12:00:00 not dated our way\n"
      "PROFILE:\t 10 dbar\n"
      "sample lower case\n"
      "Log:x\n"
      "2026/12/12 a later decade\n"
      "nothing to see\n");
  EXPECT_EQ(Out("_samples.txt"), "0001 depth=12.5\nbattery 3.9V\nlower case\nx\n");
  EXPECT_EQ(Out("_gps.txt"), "12 sats\n2011/03/15 12:00:00 fix\n");
  EXPECT_EQ(Out("_profiles.txt"), "10 dbar\n");
}

TEST_F(DebugSplit, OnlyOutputsThatGetLinesAreMadeAndTheyReplaceOldOnes) {
  std::ofstream(dir_ / "512_gps.txt") << "from an earlier conversion\n";
  std::ofstream(dir_ / "512_profiles.txt") << "old\n";
  Split("GPS: 3 sats\nno rule\n");
  EXPECT_EQ(Out("_gps.txt"), "3 sats\n");
  EXPECT_FALSE(Exists("_samples.txt"));
  EXPECT_EQ(Out("_profiles.txt"), "old\n");  // untouched: it got no lines
}

TEST_F(DebugSplit, ALongLineIsSortedPieceByPiece) {
  // The second piece of the long line begins with "LOG:" and is filed on its own.
  const std::string line = "Sample " + std::string(1016, 'x') + "LOG: tail\n";
  Split(line);
  EXPECT_EQ(Out("_samples.txt"), std::string(1016, 'x') + "tail\n");
}

TEST_F(DebugSplit, NamesFollowTheDebugFileAndAMissingFileDoesNothing) {
  Split("PROFILE: 1\n", "tag.txt");
  EXPECT_EQ(ReadFile(dir_ / "tag_profiles.txt"), "1\n");
  SplitDebugText(dir_ / "absent_debug.txt");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent_samples.txt"));
}

}  // namespace
}  // namespace morvane
