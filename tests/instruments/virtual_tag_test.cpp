// The instrument dialogs against the virtual tag: what a technician sees at
// the bench, including the GPS's and the CTD's failures.

#include "sim/virtual_tag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "tests/instruments/instrument_fixture.h"

namespace morvane {
namespace {

// Starts a sim::VirtualTag for each test and drives the dialogs by firing the headless interface's
// timers by hand.
class InstrumentsOnVirtualTag : public testing::InstrumentFixture {
 protected:
  // The connection is opened with the tag's own firmware version, so the link and the tag use the
  // same firmware generation. A tag that fails to start ends this helper with its error text.
  void StartTag(sim::TagConfig config) {
    sim::VirtualTagOptions options;
    options.tag = std::move(config);
    options.baud = 0;
    options.link_path = dir_ / "tag";
    tag_ = std::make_unique<sim::VirtualTag>(options);
    std::string error;
    ASSERT_TRUE(tag_->Start(&error)) << error;
    Connect(tag_->port_path(), options.tag.firmware_version);
  }
  static sim::TagConfig QuickGps() {
    sim::TagConfig config;
    // Both GPS time bounds are zero, so the tag's GPS wait is fixed and the tick counts used below
    // are enough for a result.
    config.gps_min_ms = config.gps_max_ms = 0;
    return config;
  }
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) ui_.FireTimers();
  }
  std::vector<std::string> ResultLines() {
    std::vector<std::string> lines;
    std::istringstream in(GpsResults());
    // getline drops each newline and yields no empty last line for a file that ends in one.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<sim::VirtualTag> tag_;
};

TEST_F(InstrumentsOnVirtualTag, ContinuousGpsRunAppendsALinePerSnapshot) {
  StartTag(QuickGps());
  // A line already in the file must survive, which proves that results are appended.
  std::ofstream(dir_ / "Morvane_GPS.txt") << "earlier line\n";
  dialogs_->OpenGps();
  Gps().Click(gps_box::kContinuous);
  Gps().Click(gps_box::kGrab);
  Tick(12);  // on, snapshot, result: four rounds
  dialogs_->CloseGps();

  const auto lines = ResultLines();
  // Twelve ticks at three per snapshot give four result lines after the earlier one.
  ASSERT_EQ(lines.size(), 5u) << GpsResults();
  EXPECT_EQ(lines[0], "earlier line");
  const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (\d+) H 3( \d\d [0-9a-f]{4})* \d+\.\d)");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    const auto pairs = static_cast<std::size_t>(std::stoi(m[1]));
    // There are 19 characters of date and time, then the space and count, then " H 3", then eight
    // per pair and five for a value like " 45.2". With count 2 that is 19 + 1 + 1 + 4 + 16 + 5 =
    // 46. This check ties the pair count to the count field, which the regex alone does not.
    EXPECT_EQ(lines[i].size(), 19 + 1 + m[1].length() + 4 + pairs * 8 + 5) << lines[i];
  }
  // Every suspend raised during the run was lowered again once the dialog closed.
  EXPECT_EQ(suspend_count_, 0);
}

TEST_F(InstrumentsOnVirtualTag, GpsFailuresAreReportedAndTheGpsSwitchedOff) {
  using Start = sim::TagConfig::GpsStart;
  const struct {
    const char* name;
    std::function<void(sim::TagConfig&)> setup;
    std::uint64_t clock_at_result;
    std::string status;
    int next_state;
  } cases[] = {
      {"busy", [](auto& c) { c.gps_start = Start::kBusy; }, 0, "I2C busy",
       GpsDialog::kSwitchingOff},
      {"fastloc", [](auto& c) { c.gps_start = Start::kFastlocError; }, 0, "Fastloc error",
       GpsDialog::kSwitchingOff},
      {"garbled", [](auto& c) { c.gps_start = Start::kGarbled; }, 0, "Harnel comms error",
       GpsDialog::kSwitchingOff},
      {"processing", [](auto& c) { c.gps_processing_error = true; }, 0, "Fastloc error",
       GpsDialog::kSwitchingOff},
      {"timeout", [](auto& c) { c.gps_min_ms = c.gps_max_ms = 600'000; }, 31'000,
       "TIMEOUT (31 secs)", GpsDialog::kSwitchingOff},
      {"crowded sky", [](auto& c) { c.gps_satellites = 14; }, 0,
       "Data ready (0 secs), 14 satellites: 12 listed", GpsDialog::kSwitchingOff},
      {"cut short", [](auto& c) { c.gps_result_bytes = 100; }, 0,
       "Result incomplete (100 of 144 bytes)", GpsDialog::kSwitchingOff},
  };
  // Each case gets a new tag and a fresh dialog, and its tag is stopped before the next case
  // replaces it.
  for (const auto& c : cases) {
    sim::TagConfig config = QuickGps();
    c.setup(config);
    StartTag(config);
    // Time starts at zero, so the timeout case's 31,000 ms reads as 31 seconds.
    clock_.steady_ms = 0;
    dialogs_->OpenGps();
    Gps().Click(gps_box::kGrab);
    Tick(2);
    clock_.steady_ms = c.clock_at_result;
    // A third tick is fired only while the dialog still waits for the result; the other cases are
    // checked as the first two ticks left them.
    if (dialogs_->gps()->state() == GpsDialog::kWaitingForResult) Tick();
    EXPECT_EQ(Gps().Text(gps_box::kStatus), c.status) << c.name;
    EXPECT_EQ(dialogs_->gps()->state(), c.next_state) << c.name;
    dialogs_->CloseGps();
    ui_.RunPosted();
    tag_->Stop();
  }
}

// Runs at firmware 150 and 213, either side of the 200 at which BuildCommandFrame starts framing
// commands in frame_test.
class CtdOnVirtualTag : public InstrumentsOnVirtualTag,
                        public ::testing::WithParamInterface<int> {};

TEST_P(CtdOnVirtualTag, CalibrationAndGainsWrittenReadBackIdentical) {
  sim::TagConfig config;
  config.firmware_version = static_cast<std::uint16_t>(GetParam());
  StartTag(config);
  dialogs_->OpenCtd();
  // The posted work has to run before the dialog shows the tag's pressure gain.
  ui_.RunPosted();
  EXPECT_EQ(Ctd().Text(ctd_box::kPressureGain), "100");

  // It is read back as text, so values like -3.125e-05 must be formatted the same way they were
  // typed.
  const std::string calibration = "15;0;0;0;-0.3333333;2.5;-3.125e-05";
  Ctd().SetText(ctd_box::kPressureCalibration, calibration);
  Ctd().Click(ctd_box::kSetPressureCalibration);
  Ctd().SetText(ctd_box::kConductivityGain, "250");
  Ctd().SetText(ctd_box::kConductivityOffset, "40");
  Ctd().Click(ctd_box::kSetConductivityGain);
  EXPECT_TRUE(ui_.messages.empty());

  // The boxes are emptied so that the read-back, not the earlier typing, fills them.
  Ctd().SetText(ctd_box::kPressureCalibration, "");
  Ctd().SetText(ctd_box::kConductivityGain, "");
  Ctd().Click(ctd_box::kReadPressureCalibration);
  Ctd().Click(ctd_box::kReadConductivityGain);
  EXPECT_EQ(Ctd().Text(ctd_box::kPressureCalibration), calibration);
  EXPECT_EQ(Ctd().Text(ctd_box::kConductivityGain), "250");
  EXPECT_EQ(Ctd().Text(ctd_box::kConductivityOffset), "40");

  // A reading with the tag's own gains: pressure counts near 5600 over 100.
  Ctd().SetText(ctd_box::kConductivityGain, "100");
  Ctd().SetText(ctd_box::kConductivityOffset, "0");
  Ctd().Click(ctd_box::kSingle);
  EXPECT_NEAR(std::stod(Ctd().Text(ctd_box::kPressureValue)), 56.0, 0.1);
  EXPECT_NEAR(std::stod(Ctd().Text(ctd_box::kConductivityValue)), 12.0, 0.1);
  EXPECT_EQ(Ctd().Text(ctd_box::kDelay), "250");
  // Either of two status texts is accepted.
  EXPECT_TRUE(SawStatus("CT sleep; OK") || SawStatus("CT sleep; CT sleep OK"));
}

INSTANTIATE_TEST_SUITE_P(Firmware, CtdOnVirtualTag, ::testing::Values(150, 213));

TEST_F(InstrumentsOnVirtualTag, ARefusedCtdReadingIsAFailure) {
  sim::TagConfig config;
  config.ctd_reading_fails = true;
  StartTag(config);
  dialogs_->OpenCtd();
  ui_.RunPosted();
  Ctd().Click(ctd_box::kSingle);
  EXPECT_TRUE(SawStatus("CT start FAILED"));
  // A failed reading leaves the counts box empty.
  EXPECT_EQ(Ctd().Text(ctd_box::kPressureCounts), "");
}

}  // namespace
}  // namespace morvane
