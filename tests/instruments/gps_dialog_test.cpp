// The GPS testing dialog against a tag played by the test: the test machine
// one timer tick at a time, what it sends, shows and logs.

#include "instruments/gps_dialog.h"

#include <gtest/gtest.h>

#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/scripted_instruments.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::Checked;
using testing::GpsReadyAnswer;
using testing::GpsResultBytes;
namespace box = gps_box;

// Snapshot and result requests, and switching the GPS on and off.
constexpr std::uint8_t kSnapshot = 0xE0, kResult = 0xE1, kOn = 0xE7, kOff = 0xE8;

class GpsDialogTest : public testing::InstrumentFixture {
 protected:
  // On and off are acknowledged with 0x06. A snapshot is accepted with 0xE3, and a result request
  // answered 0xE2 keeps the dialog waiting.
  void SetUp() override {
    tag_.Set(kOn, Checked({0x06}));
    tag_.Set(kOff, Checked({0x06}));
    tag_.Set(kSnapshot, Checked({0xE3}));
    tag_.Set(kResult, Checked({0xE2}));
    Connect(tag_.device());
    dialogs_->OpenGps();
    ASSERT_NE(dialogs_->gps(), nullptr);
  }

  int State() { return dialogs_->gps()->state(); }
  // One timer tick runs one step of the dialog's state machine.
  void Tick() { ui_.FireTimers(); }
  std::string Status() { return Gps().Text(box::kStatus); }

  // Grab, switch on, and a snapshot accepted at steady time 0.
  void StartSnapshot() {
    Gps().Click(box::kGrab);
    Tick();
    Tick();
    ASSERT_EQ(State(), GpsDialog::kWaitingForResult) << Status();
  }

  testing::ScriptedInstruments tag_;
};

// Opening sets the defaults, holds the monitor back once, starts one timer and opens the log.
TEST_F(GpsDialogTest, OpensOnceHoldsTheMonitorBackAndSwitchesTheGpsOffOnClose) {
  EXPECT_EQ(Gps().Text(box::kModeNumber), "3");
  EXPECT_EQ(Gps().Text(box::kMaxWait), "30");
  EXPECT_EQ(State(), GpsDialog::kIdle);
  EXPECT_EQ(suspend_count_, 1);
  EXPECT_EQ(ui_.TimerCount(), 1u);
  EXPECT_TRUE(dialogs_->gps()->logging());

  GpsDialog* first = dialogs_->gps();
  // A second open returns the same dialog and only repeats the status line.
  dialogs_->OpenGps();
  EXPECT_EQ(dialogs_->gps(), first);
  EXPECT_EQ(ui_.dialogs_created, 1);
  EXPECT_EQ(status_, (std::vector<std::string>{"Testing GPS", "Testing GPS"}));

  // Idle ticks leave the line alone.
  Tick();
  EXPECT_TRUE(tag_.Commands().empty());

  // Closing sends the switch-off at once and stops the timer. It releases the monitor before the
  // window itself is destroyed.
  dialogs_->CloseGps();
  EXPECT_EQ(dialogs_->gps(), nullptr);
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kOff}));
  EXPECT_EQ(suspend_count_, 0);
  EXPECT_EQ(ui_.TimerCount(), 0u);
  EXPECT_EQ(closed_, (std::vector<InstrumentDialog>{InstrumentDialog::Gps}));
  EXPECT_EQ(ui_.RunPosted(), 1);  // the window goes from the event loop
  EXPECT_EQ(ui_.dialogs_destroyed, 1);

  // Reopening after the destroy holds the monitor back again.
  dialogs_->OpenGps();
  EXPECT_NE(dialogs_->gps(), nullptr);
  EXPECT_EQ(suspend_count_, 1);
}

TEST_F(GpsDialogTest, ModeNumberIsTakenAsAByte) {
  const struct {
    const char* typed;
    std::uint8_t sent;
    const char* shown;
  } cases[] = {{"", 3, "3"}, {"260", 4, "4"}, {"7", 7, "7"}, {"x", 0, "0"}, {"-1", 255, "255"}};
  for (const auto& c : cases) {
    tag_.Clear();
    Gps().SetText(box::kModeNumber, c.typed);
    Gps().Click(box::kGrab);
    Tick();  // on
    Tick();  // snapshot
    const auto requests = tag_.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.typed;
    EXPECT_EQ(requests[1][0], kSnapshot);
    EXPECT_EQ(requests[1][1], c.sent) << c.typed;
    EXPECT_EQ(Gps().Text(box::kModeNumber), c.shown) << c.typed;
  }
}

// 0xE2 means I2C busy and 0xE4 a Fastloc error. Any other byte, or silence, is a comms error. Each
// refusal leads to a switch-off on the next tick.
TEST_F(GpsDialogTest, SnapshotRefusalsSwitchTheGpsOff) {
  const struct {
    Bytes answer;
    const char* status;
  } cases[] = {{Checked({0xE2}), "I2C busy"},
               {Checked({0xE4}), "Fastloc error"},
               {Checked({0x5A}), "Harnel comms error"},
               {{}, "Harnel comms error"}};
  for (const auto& c : cases) {
    // The refusal stays set for the case, and each loop starts again from Grab.
    tag_.Set(kSnapshot, c.answer);
    Gps().Click(box::kGrab);
    Tick();
    Tick();
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(State(), GpsDialog::kSwitchingOff) << c.status;
    tag_.Clear();
    Tick();
    EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kOff})) << c.status;
    EXPECT_EQ(State(), GpsDialog::kIdle);
  }
}

// Elapsed time is shown in whole seconds, so 30999 ms reads as 30. Timeout comes once the elapsed
// time reaches the maximum plus one second, here 31000 ms.
TEST_F(GpsDialogTest, WaitingEndsOneSecondAfterTheMaximum) {
  StartSnapshot();
  clock_.steady_ms = 30'999;
  Tick();
  EXPECT_EQ(Status(), "Processing snapshot (30 secs)");
  EXPECT_EQ(State(), GpsDialog::kWaitingForResult);
  clock_.steady_ms = 31'000;
  Tick();
  EXPECT_EQ(Status(), "TIMEOUT (31 secs)");
  EXPECT_EQ(State(), GpsDialog::kSwitchingOff);

  // The box is read at every tick.
  StartSnapshot();
  // The maximum is re-read on each tick, so lowering it to 5 ends a wait already 6 seconds in.
  Gps().SetText(box::kMaxWait, "5");
  clock_.steady_ms += 6'000;
  Tick();
  EXPECT_EQ(Status(), "TIMEOUT (6 secs)");
}

// 0x00 and silence both keep waiting and ask again on the next tick. 0xE4 ends the wait.
TEST_F(GpsDialogTest, AnswersWhileWaiting) {
  StartSnapshot();
  tag_.Set(kResult, Checked({0x00}));  // nothing yet: ask again
  Tick();
  EXPECT_EQ(Status(), "Requesting result");
  EXPECT_EQ(State(), GpsDialog::kWaitingForResult);
  tag_.Set(kResult, {});  // silence likewise
  Tick();
  EXPECT_EQ(State(), GpsDialog::kWaitingForResult);
  tag_.Set(kResult, Checked({0xE4}));
  Tick();
  EXPECT_EQ(Status(), "Fastloc error");
  EXPECT_EQ(State(), GpsDialog::kSwitchingOff);
}

TEST_F(GpsDialogTest, ResultIsShownAndLoggedThenTheGpsGoesOff) {
  StartSnapshot();
  // 4200 ms shows as 4 secs.
  clock_.steady_ms = 4'200;
  tag_.Set(kResult, GpsReadyAnswer(GpsResultBytes(0)));
  Tick();
  EXPECT_EQ(Status(), "Data ready (4 secs)");
  EXPECT_EQ(Gps().Text(box::kSatelliteCount), "0");
  EXPECT_EQ(Gps().Text(box::kSatelliteNumbers), "");
  EXPECT_EQ(Gps().Text(box::kTemperature), "24");
  EXPECT_EQ(Gps().Text(box::kFrequencyOffset), "17");
  EXPECT_EQ(Gps().Text(box::kMax), "1200");
  EXPECT_EQ(Gps().Text(box::kNoiseFloor), "300");
  EXPECT_EQ(Gps().Text(box::kScaled), "45.20");
  // Each result appends one line to the log file.
  EXPECT_EQ(GpsResults(), "2026/12/13 01:20:35 0 H 3 45.2\n");
  EXPECT_EQ(State(), GpsDialog::kSwitchingOff);
}

TEST_F(GpsDialogTest, TooManySatellitesAreCutToTwelveWithANote) {
  StartSnapshot();
  Bytes result = GpsResultBytes(14);
  // The satellite entries are 10 bytes apart, starting at byte 16.
  for (int i = 0; i < 12; ++i) result[16 + 10 * i] = static_cast<std::uint8_t>(i + 1);
  tag_.Set(kResult, GpsReadyAnswer(result));
  Tick();
  // The count is taken from the result, but only 12 numbers are listed, each two digits and a
  // trailing space.
  EXPECT_EQ(Status(), "Data ready (0 secs), 14 satellites: 12 listed");
  EXPECT_EQ(Gps().Text(box::kSatelliteNumbers), "01 02 03 04 05 06 07 08 09 10 11 12 ");
  EXPECT_EQ(GpsResults().rfind("2026/12/13 01:20:35 12 H 3 01 0000", 0), 0u) << GpsResults();
}

TEST_F(GpsDialogTest, AShortResultShowsNothingStale) {
  StartSnapshot();
  tag_.Set(kResult, GpsReadyAnswer(GpsResultBytes(0)));
  Tick();
  ASSERT_EQ(Gps().Text(box::kTemperature), "24");

  StartSnapshot();
  // A result cut to 100 bytes is shorter than the 144 a full result needs.
  Bytes cut = GpsResultBytes(5);
  cut.resize(100);
  tag_.Set(kResult, GpsReadyAnswer(cut));
  Tick();
  EXPECT_EQ(Status(), "Result incomplete (100 of 144 bytes)");
  // The boxes are emptied rather than keeping the first result's values.
  for (int id : {box::kTemperature, box::kSatelliteCount, box::kScaled, box::kMax})
    EXPECT_EQ(Gps().Text(id), "") << id;
  // The incomplete result is not logged.
  EXPECT_EQ(GpsResults(), "2026/12/13 01:20:35 0 H 3 45.2\n");  // the first result only
  EXPECT_EQ(State(), GpsDialog::kSwitchingOff);
}

// With continuous ticked, a result leads straight back to switching on, with no switch-off between
// snapshots.
TEST_F(GpsDialogTest, ContinuousTickedDuringAWaitStartsTheNextSnapshot) {
  StartSnapshot();
  Gps().Click(box::kContinuous);
  tag_.Set(kResult, GpsReadyAnswer(GpsResultBytes(0)));
  Tick();
  EXPECT_EQ(State(), GpsDialog::kSwitchingOn);
  tag_.Clear();
  Tick();
  Tick();
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kOn, kSnapshot}));
  EXPECT_EQ(tag_.Count(kOff), 0);
}

TEST_F(GpsDialogTest, GrabWhileWaitingStartsAgain) {
  StartSnapshot();
  // Grab during a wait restarts from switching on without waiting for the result.
  Gps().Click(box::kGrab);
  EXPECT_EQ(State(), GpsDialog::kSwitchingOn);
  tag_.Clear();
  Tick();
  Tick();
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kOn, kSnapshot}));
  EXPECT_EQ(State(), GpsDialog::kWaitingForResult);
}

// With no connection, the machine stops at the snapshot request and nothing reaches the tag. Once
// reconnected, a single tick sends the snapshot and reaches the wait.
TEST_F(GpsDialogTest, WithoutAConnectionTheRequestWaits) {
  connection_.UserDisconnect();
  Gps().Click(box::kGrab);
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(State(), GpsDialog::kRequestingSnapshot);
  EXPECT_TRUE(tag_.Commands().empty());
  ASSERT_TRUE(connection_.UserConnect());
  Tick();
  EXPECT_EQ(State(), GpsDialog::kWaitingForResult);
}

// A Grab during a download leaves the dialog idle.
TEST_F(GpsDialogTest, GrabDoesNothingDuringADownload) {
  download_running_ = true;
  Gps().Click(box::kGrab);
  EXPECT_EQ(State(), GpsDialog::kIdle);
  // Closing still works.
  dialogs_->CloseGps();
  EXPECT_EQ(dialogs_->gps(), nullptr);
}

// The log sits in a folder that does not exist, so the file cannot be opened. Logging is off, but
// results are still shown.
TEST_F(GpsDialogTest, ResultsAreShownWhenTheFileCannotBeOpened) {
  dialogs_ = std::make_unique<InstrumentDialogs>(
      InstrumentContext{ui_, link_, connection_, clock_, *this},
      InstrumentOptions{dir_ / "no-such-folder/Morvane_GPS.txt"});
  dialogs_->OpenGps();
  EXPECT_FALSE(dialogs_->gps()->logging());
  StartSnapshot();
  tag_.Set(kResult, GpsReadyAnswer(GpsResultBytes(0)));
  Tick();
  EXPECT_EQ(Gps().Text(box::kScaled), "45.20");
}

// The result is shown box by box, and writing to the missing scaled-value box fails. The failure
// is caught, reported once in an "Exception" message, and the dialog stays open.
TEST_F(GpsDialogTest, AFaultInsideTheDialogIsShownAndTheDialogLivesOn) {
  // A window without the box after "=": showing a result fails half-way.
  DialogTemplate broken = GpsDialogTemplate();
  for (auto& group : broken.groups)
    std::erase_if(group.controls, [](const ControlSpec& c) { return c.id == box::kScaled; });
  // The replacement template is used for the window created by the next open.
  ui_.replacement = broken;
  dialogs_ =
      std::make_unique<InstrumentDialogs>(InstrumentContext{ui_, link_, connection_, clock_, *this},
                                          InstrumentOptions{dir_ / "Morvane_GPS.txt"});
  dialogs_->OpenGps();
  StartSnapshot();
  tag_.Set(kResult, GpsReadyAnswer(GpsResultBytes(0)));
  Tick();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Exception");
  EXPECT_NE(ui_.messages[0].text.find("324"), std::string::npos) << ui_.messages[0].text;

  // The timer still runs the machine.
  StartSnapshot();
  // The second snapshot adds no further message, because the fault comes only when a result is
  // shown.
  EXPECT_EQ(ui_.messages.size(), 1u);
}

using InstrumentDialogsTest = testing::InstrumentFixture;

// When window creation is refused, both dialogs stay null and each failure is reported with a
// warning.
TEST_F(InstrumentDialogsTest, AWindowThatCannotBeMadeIsReported) {
  ui_.refuse_dialogs = true;
  dialogs_->OpenGps();
  dialogs_->OpenCtd();
  EXPECT_EQ(dialogs_->gps(), nullptr);
  EXPECT_EQ(dialogs_->ctd(), nullptr);
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[0].caption, "Create GPS Dialog");
  EXPECT_EQ(ui_.messages[1].caption, "Create CTD Dialog");
  EXPECT_EQ(ui_.messages[0].text.rfind("Error x", 0), 0u);
  EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Warning);
  // The status line is posted before the window is attempted.
  EXPECT_EQ(status_, (std::vector<std::string>{"Testing GPS", "Testing CTD"}));
  // A GPS window that was never made does not hold the monitor back.
  EXPECT_EQ(suspend_count_, 0);
}

}  // namespace
}  // namespace morvane
