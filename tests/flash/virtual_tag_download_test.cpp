// Downloads from the virtual tag over a real pseudo-terminal, with the line
// faults a technician meets: noise, corrupted and dropped bytes, and a device
// that goes away in the middle.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "flash/flash_query.h"
#include "sim/virtual_tag.h"
#include "tdr/convert.h"
#include "tests/flash/download_fixture.h"

namespace morvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestHost;

// Short read time-outs keep the retries of a faulty line quick; a reply late
// beyond them is only asked for again.
constexpr int kReadTimeoutMs = 60;

class OnVirtualTag : public ::testing::Test {
 protected:
  void Start(sim::FaultPlan faults = {}, std::uint16_t firmware = 213) {
    sim::VirtualTagOptions o;
    o.tag.firmware_version = firmware;
    o.faults = faults;
    o.baud = 0;
    o.link_path = dir_ / "tag";
    tag_ = std::make_unique<sim::VirtualTag>(o);
    std::string error;
    ASSERT_TRUE(tag_->Start(&error)) << error;
    link_.SetFirmwareVersion(firmware);
    connection_.SetStored(tag_->port_path(), 57600);
    ASSERT_TRUE(connection_.UserConnect());
    host_.query = [this] {
      FlashQueryReport report;
      return QueryFlashInfo(link_, ui_.Main(), link_.FirmwareVersion(), report).map;
    };
  }

  // Presses the button until the tag's flash information came through (a
  // faulty line can spoil the query) and the download is armed.
  void StartDownload(int button, const std::string& path) {
    for (int attempt = 0; attempt < 10 && !downloads_.Active(); ++attempt) {
      ui_.save_answers.push_back(path);
      downloads_.RunCommand(button);
    }
    ASSERT_TRUE(downloads_.Active());
  }

  // Steps the download until it ends, within a generous bound.
  void RunToEnd() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (downloads_.DownloadStep())
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << downloads_.job().bytes_done;
  }

  std::string Region(FlashRegion FlashMap::*which) {
    const FlashRegion r = host_.map.*which;
    std::string bytes;
    tag_->WithModel([&](sim::TagModel& m) {
      bytes.assign(m.flash().begin() + r.start, m.flash().begin() + r.start + r.used);
    });
    return bytes;
  }

  TempDir dir_;
  HeadlessUi ui_;
  MemorySettings settings_;
  TestHost host_;
  TagLink link_{host_, SystemClock()};
  Connection connection_{settings_, host_, link_, kReadTimeoutMs};
  FlashDownloads downloads_{ui_, link_, connection_, SystemClock(), host_};
  std::unique_ptr<sim::VirtualTag> tag_;
};

TEST_F(OnVirtualTag, TdrDataArrivesWholeThroughAFaultyLineAndIsConverted) {
  sim::FaultPlan faults;
  faults.noise = 0.03;
  faults.corrupt = 0.03;
  faults.drop = 0.03;
  Start(faults);
  const std::string path = dir_ / "4321_compressed.dat";
  StartDownload(433, path);
  RunToEnd();

  const std::string expected = Region(&FlashMap::tdr);
  ASSERT_GT(expected.size(), 40000u);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_TRUE(host_.SawStatus("Checksum failed"));  // the faults did reach the download
  ASSERT_FALSE(ui_.messages.empty());
  EXPECT_EQ(ui_.messages.back().caption, "Flash download completed");
  EXPECT_EQ(ui_.messages.size(), 1u) << ui_.messages[0].caption;  // no conversion warning

  // The text files are those of the same file converted on its own.
  const std::string offline = dir_ / "offline";
  std::filesystem::create_directories(offline);
  std::filesystem::copy_file(path, offline + "/4321_compressed.dat");
  tdr::ConvertTdrFile(offline + "/4321_compressed.dat");
  int compared = 0;
  for (const char* suffix : {"_tdr.txt", "_ctd.txt", "_gps.txt", "_accel.txt"}) {
    const std::string mine = dir_ / (std::string("4321") + suffix);
    const std::string theirs = offline + "/4321" + suffix;
    ASSERT_EQ(std::filesystem::exists(mine), std::filesystem::exists(theirs)) << suffix;
    if (!std::filesystem::exists(mine)) continue;
    EXPECT_EQ(ReadFile(mine), ReadFile(theirs)) << suffix;
    ++compared;
  }
  EXPECT_GE(compared, 2);
  EXPECT_EQ(host_.suspend_count, 0);
}

// Bare commands before firmware 200, framed from it; the layout query of
// each generation leads to the same text.
class DebugOnEveryGeneration : public OnVirtualTag, public ::testing::WithParamInterface<int> {};

TEST_P(DebugOnEveryGeneration, DebugTextIsSavedSplitAndOpened) {
  Start({}, static_cast<std::uint16_t>(GetParam()));
  const std::string path = dir_ / "4321_debug.txt";
  StartDownload(414, path);
  RunToEnd();
  const std::string text = Region(&FlashMap::debug);
  ASSERT_GT(text.size(), 1000u);
  EXPECT_EQ(ReadFile(path), text);
  EXPECT_EQ(ui_.opened_files, std::vector<std::string>{path});

  const auto lines = [](const std::string& file) {
    const std::string t = ReadFile(file);
    return std::count(t.begin(), t.end(), '\n');
  };
  EXPECT_EQ(lines(dir_ / "4321_samples.txt"), 60);  // "Sample" and "LOG:" lines
  EXPECT_EQ(lines(dir_ / "4321_gps.txt"), 40);      // "GPS:" and dated lines
  EXPECT_EQ(lines(dir_ / "4321_profiles.txt"), 20);
  EXPECT_EQ(ReadFile(dir_ / "4321_gps.txt").find("GPS:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Firmware, DebugOnEveryGeneration, ::testing::Values(120, 213));

TEST_F(OnVirtualTag, ATagThatVanishesLeavesAPartialFileAndCancelStillWorks) {
  sim::FaultPlan faults;
  faults.vanish_after = 12000;
  Start(faults);
  const std::string path = dir_ / "4321_compressed.dat";
  StartDownload(433, path);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A busy machine may stall the line before the tag goes: wait for both.
  while (!tag_->vanished() || downloads_.job().dialog->Text(103) != "stalled") {
    ASSERT_TRUE(downloads_.DownloadStep());
    ASSERT_LT(std::chrono::steady_clock::now(), give_up);
  }
  const std::uint32_t done = downloads_.job().bytes_done;
  EXPECT_GT(done, 0u);

  downloads_.job().dialog->Click(2);
  EXPECT_FALSE(downloads_.Active());
  EXPECT_FALSE(downloads_.DownloadStep());
  EXPECT_EQ(ui_.messages.back().caption, "Flash download abandoned");
  const std::string partial = ReadFile(path);
  EXPECT_EQ(partial.size(), done);
  EXPECT_EQ(partial, Region(&FlashMap::tdr).substr(0, done));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "4321_tdr.txt"));
  ui_.RunPosted();
}

TEST_F(OnVirtualTag, EraseEmptiesTheTagsTdrAndDebugAreas) {
  for (std::uint16_t firmware : {150, 213}) {
    SCOPED_TRACE(firmware);
    Start({}, firmware);
    ui_.message_answers.push_back(kAnswerYes);
    downloads_.RunCommand(197);
    EXPECT_EQ(ui_.Main().Text(213), "0");
    EXPECT_EQ(ui_.Main().Text(231), "0");
    tag_->WithModel([](sim::TagModel& m) {
      EXPECT_EQ(m.tdr_used(), 0u);
      EXPECT_EQ(m.debug_used(), 0u);
    });
    ui_.Main().SetText(213, "");
    ui_.Main().SetText(231, "");
    tag_->Stop();
  }
}

}  // namespace
}  // namespace morvane
