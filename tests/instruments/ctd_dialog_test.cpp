// The CTD configuration dialog against a tag played by the test: what each
// button sends for both firmware generations, and what it shows.

#include "instruments/ctd_dialog.h"

#include <gtest/gtest.h>

#include "tests/instruments/instrument_fixture.h"
#include "tests/instruments/scripted_instruments.h"

namespace morvane {
namespace {

using testing::AsciiBytes;
using testing::Bytes;
using testing::Checked;
namespace box = ctd_box;

// Command bytes the dialog sends. Each set command's answer is scripted in Start, and the tests
// check the commands against the tag's log.
constexpr std::uint8_t kReading = 0xC1, kSleep = 0xC8;
constexpr std::uint8_t kReadPressureGain = 0xD1, kSetPressureGain = 0xD3;
constexpr std::uint8_t kReadPressureCal = 0xD0, kSetPressureCal = 0xD2;
constexpr std::uint8_t kSetConductivityCal = 0xCE;

// c1 = 1, the rest 0.
Bytes CalibrationRecord() {
  // The layout is a type byte and then c5 down to c0 as big-endian 4-byte floats at indices 1, 5,
  // 9, 13, 17 and 21. The float starting at index 17 is c1, so 3F 80 00 00 makes it 1. The dialog
  // shows this record as "15;0;0;0;0;1;0".
  Bytes r(25, 0);
  r[0] = 15;
  r[17] = 0x3F, r[18] = 0x80;
  return r;
}

class CtdDialogTest : public testing::InstrumentFixture {
 protected:
  // Every test uses firmware 213 (the newer, framed generation) unless a subclass overrides SetUp.
  void SetUp() override { Start(213); }

  // Scripts every answer before connecting, because opening the dialog posts the initial read and
  // it must find them in place.
  void Start(std::uint16_t firmware) {
    // Firmware 200 and above acknowledges a set with a checked 0x06 byte. Older firmware answers
    // with the text "Set OK", which the old-firmware status lines repeat.
    const Bytes ack = firmware >= 200 ? Checked({0x06}) : Checked(AsciiBytes("Set OK"));
    // Conductivity 1200, temperature 3400 and pressure 5600 counts, a delay of 250, the calibrated
    // flag 1 and fluorescence 0.5.
    tag_.Set(kReading, Checked(AsciiBytes("1200,3400,5600,250,1,0.5")));
    tag_.Set(kSleep, ack);
    // Each gain/offset read answers two big-endian 16-bit words, here gain 100 and offset 0.
    // ReadsNeedBothAnswers shows the same order with 0, 200, 0, 50 reading as gain 200 and offset
    // 50.
    for (std::uint8_t c : {0xD1, 0xC6, 0xC7}) tag_.Set(c, Checked({0, 100, 0, 0}));
    for (std::uint8_t c : {0xD0, 0xC4, 0xC5, 0xD4}) tag_.Set(c, Checked(CalibrationRecord()));
    // Every set command, for any channel, gets the generation's acknowledgement.
    for (std::uint8_t c : {0xD3, 0xCB, 0xCC, 0xD2, 0xCD, 0xCE, 0xD6}) tag_.Set(c, ack);
    Connect(tag_.device(), firmware);
    dialogs_->OpenCtd();
    ASSERT_NE(dialogs_->ctd(), nullptr);
  }
  // The initial read, as the event loop runs it once the window shows.
  void Show() {
    // Runs the one task posted by opening, then wipes the tag's log and the status lines so each
    // test sees only its own traffic. Clear leaves the scripted answers in place; later clicks
    // still get the reading reply.
    ui_.RunPosted();
    tag_.Clear();
    status_.clear();
  }
  std::string Text(int id) { return Ctd().Text(id); }

  // Set keeps answering a command. SetOnce answers only the next request, ahead of the standing
  // answer.
  testing::ScriptedInstruments tag_;
};

// Before the posted read runs, the boxes hold their defaults and nothing has been sent.
TEST_F(CtdDialogTest, OpensOnceAndFillsEveryBoxFromTheSensorWhenShown) {
  for (int id :
       {box::kCalMode, box::kSelectPressure, box::kSelectTemperature, box::kSelectConductivity})
    EXPECT_TRUE(Ctd().Checked(id)) << id;
  EXPECT_FALSE(Ctd().Checked(box::kSelectFluorescence));
  EXPECT_TRUE(tag_.Commands().empty());

  // A second open reuses the window but repeats the status line.
  dialogs_->OpenCtd();
  EXPECT_EQ(ui_.dialogs_created, 1);
  EXPECT_EQ(status_, (std::vector<std::string>{"Testing CTD", "Testing CTD"}));

  // Exactly one posted task does the whole initial read. It covers gain/offset and calibration for
  // each channel in turn, plus one calibration read for fluorescence.
  EXPECT_EQ(ui_.RunPosted(), 1);
  // Each read is sent twice, the first answer discarded.
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{0xD1, 0xD1, 0xD0, 0xD0, 0xC6, 0xC6, 0xC4,
                                                        0xC4, 0xC7, 0xC7, 0xC5, 0xC5, 0xD4, 0xD4}));
  for (int id : {box::kPressureGain, box::kTemperatureGain, box::kConductivityGain})
    EXPECT_EQ(Text(id), "100") << id;
  for (int id : {box::kPressureOffset, box::kTemperatureOffset, box::kConductivityOffset})
    EXPECT_EQ(Text(id), "0") << id;
  for (int id : {box::kPressureCalibration, box::kTemperatureCalibration,
                 box::kConductivityCalibration, box::kFluorescenceCalibration})
    EXPECT_EQ(Text(id), "15;0;0;0;0;1;0") << id;
  // Unlike the GPS dialog, the CTD dialog does not hold the monitor back.
  EXPECT_EQ(suspend_count_, 0);

  // Only the first showing reads.
  dialogs_->OpenCtd();
  // Zero tasks: the read is tied to the first showing, not to each open.
  EXPECT_EQ(ui_.RunPosted(), 0);
}

// From the cases, pressure adds 0x80, temperature and conductivity together add 0x03, and
// fluorescence adds 0x04. Cal mode goes in its own byte. For example, all three plus cal gives
// 0x80 | 0x03 = 0x83 with cal byte 1.
TEST_F(CtdDialogTest, ReadingRequestCarriesTheTickedChannelsAndCalMode) {
  Show();
  const struct {
    bool pressure, temperature, conductivity, fluorescence, cal;
    std::uint8_t mask, cal_byte;
  } cases[] = {
      {true, true, true, false, true, 0x83, 1},   {false, true, true, false, false, 0x03, 0},
      {true, true, true, true, true, 0x87, 1},    {false, false, false, false, false, 0x00, 0},
      {false, false, false, true, true, 0x04, 1},
  };
  for (const auto& c : cases) {
    Ctd().SetChecked(box::kSelectPressure, c.pressure);
    Ctd().SetChecked(box::kSelectTemperature, c.temperature);
    Ctd().SetChecked(box::kSelectConductivity, c.conductivity);
    Ctd().SetChecked(box::kSelectFluorescence, c.fluorescence);
    Ctd().SetChecked(box::kCalMode, c.cal);
    // Clears before the click so Requests holds only this click's frames.
    tag_.Clear();
    Ctd().Click(box::kSingle);
    const auto requests = tag_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Framed: command, the two payload bytes, echo, checksum.
    EXPECT_EQ(requests[0],
              (Bytes{kReading, c.mask, c.cal_byte, std::uint8_t(kReading + 0x42), requests[0][4]}));
    EXPECT_EQ(requests[1][0], kSleep);  // a single reading puts the sensor back to sleep
  }
}

TEST_F(CtdDialogTest, ReadingIsShownCalibratedByTheGainsOrAsCounts) {
  Show();
  const struct {
    const char* reply;
    const char* gains[3];  // pressure, temperature, conductivity
    const char* offsets[3];
    const char* pressure;
    const char* temperature;
    const char* conductivity;
  } cases[] = {
      {"1200,3400,5600,250,1,0.5",
       {"100", "100", "100"},
       {"0", "0", "0"},
       "56.00",
       "34.000",
       "12.000"},
      {"1200,3400,5600,250,0,0.5",
       {"100", "100", "100"},
       {"0", "0", "0"},
       "counts",
       "counts",
       "counts"},
      {"1200,3400,5600,250,1,0.5", {"0", "-5", "100"}, {"0", "0", "100"}, "???", "???", "11.000"},
      {"1250,3400,5600,250,1,0.5",
       {"200", "3", "1000"},
       {"5000", "400", "0"},
       "3.00",
       "1000.000",
       "1.250"},
  };
  for (const auto& c : cases) {
    // The gains and offsets are typed again for each case, so one case's entries never carry into
    // the next.
    tag_.Set(kReading, Checked(AsciiBytes(c.reply)));
    const int gains[] = {box::kPressureGain, box::kTemperatureGain, box::kConductivityGain};
    const int offsets[] = {box::kPressureOffset, box::kTemperatureOffset, box::kConductivityOffset};
    for (int i = 0; i < 3; ++i) {
      Ctd().SetText(gains[i], c.gains[i]);
      Ctd().SetText(offsets[i], c.offsets[i]);
    }
    Ctd().Click(box::kSingle);
    EXPECT_EQ(Text(box::kPressureValue), c.pressure) << c.reply;
    EXPECT_EQ(Text(box::kTemperatureValue), c.temperature) << c.reply;
    EXPECT_EQ(Text(box::kConductivityValue), c.conductivity) << c.reply;
    // Counts, delay and fluorescence show whatever the flag says.
    EXPECT_EQ(Text(box::kPressureCounts), "5600");
    EXPECT_EQ(Text(box::kTemperatureCounts), "3400");
    EXPECT_EQ(Text(box::kDelay), "250");
    EXPECT_EQ(Text(box::kFluorescenceValue), "0.5000");
  }
  // The raw reply of the last reading reaches the status line, with two more messages after it.
  EXPECT_EQ(status_[status_.size() - 3], "1250,3400,5600,250,1,0.5");
}

// Covers both a checked "*Fail" reply and silence. In each case the boxes keep the earlier good
// reading.
TEST_F(CtdDialogTest, AFailedReadingLeavesTheBoxesAndStillSleeps) {
  Show();
  Ctd().Click(box::kSingle);
  ASSERT_EQ(Text(box::kPressureCounts), "5600");
  // Each pass clears the log and status, so the sleep is counted per failed reading.
  for (Bytes reply : {Checked(AsciiBytes("*Fail")), Bytes{}}) {
    tag_.Set(kReading, reply);
    tag_.Clear();
    status_.clear();
    Ctd().Click(box::kSingle);
    EXPECT_EQ(status_.front(), "CT start FAILED");
    EXPECT_EQ(Text(box::kPressureCounts), "5600");
    EXPECT_EQ(Text(box::kPressureValue), "56.00");
    // The sleep follows even when the reading failed.
    EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kReading, kSleep}));
  }
}

TEST_F(CtdDialogTest, ContinuousPressedTwiceSendsOneSleep) {
  Show();
  EXPECT_FALSE(dialogs_->CtdReadingContinuously());
  // ClickContinuousCtd is the monitor's entry point, and it does nothing unless continuous reading
  // was started from the button.
  dialogs_->ClickContinuousCtd();  // not reading continuously: nothing
  EXPECT_TRUE(tag_.Commands().empty());

  // Starting continuous mode sends nothing itself. Readings come only from later
  // ClickContinuousCtd calls.
  Ctd().Click(box::kContinuous);
  EXPECT_TRUE(dialogs_->CtdReadingContinuously());
  EXPECT_EQ(Text(box::kContinuous), "Stop");
  EXPECT_EQ(LastStatus(), "CTD is running");
  EXPECT_TRUE(tag_.Commands().empty());

  // The monitor tick's click: a reading, and the sensor stays awake.
  dialogs_->ClickContinuousCtd();
  dialogs_->ClickContinuousCtd();
  // Two readings and no sleep between them: the sensor stays awake while running.
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kReading, kReading}));
  EXPECT_EQ(suspend_count_, 0);

  // Stopping sends one sleep in total, however many readings came before.
  Ctd().Click(box::kContinuous);
  EXPECT_FALSE(dialogs_->CtdReadingContinuously());
  EXPECT_EQ(Text(box::kContinuous), "Continuous");
  EXPECT_EQ(LastStatus(), "CTD stopped");
  EXPECT_EQ(tag_.Count(kSleep), 1);
  EXPECT_TRUE(SawStatus("CT sleep; OK"));
}

// Without continuous reading, closing sends nothing. The window is destroyed only when the event
// loop runs the posted task.
TEST_F(CtdDialogTest, ClosingPutsAContinuouslyReadingSensorToSleep) {
  Show();
  dialogs_->CloseCtd();
  EXPECT_TRUE(tag_.Commands().empty());
  EXPECT_EQ(closed_, (std::vector<InstrumentDialog>{InstrumentDialog::Ctd}));
  ui_.RunPosted();
  EXPECT_EQ(ui_.dialogs_destroyed, 1);

  // Reopens after the destroy, so Show runs the initial read again before continuous mode starts.
  dialogs_->OpenCtd();
  Show();
  Ctd().Click(box::kContinuous);
  dialogs_->CloseCtd();
  // Closing while continuous sends the sleep at once, and ctd() is null before any posted work
  // runs.
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kSleep}));
  EXPECT_EQ(dialogs_->ctd(), nullptr);
  EXPECT_FALSE(dialogs_->CtdReadingContinuously());
}

// Every read is sent twice, and only the second answer counts.
TEST_F(CtdDialogTest, ReadsNeedBothAnswers) {
  Show();
  // The second answer is the one shown.
  tag_.SetOnce(kReadPressureGain, Checked({0, 1, 0, 2}));
  tag_.Set(kReadPressureGain, Checked({0, 200, 0, 50}));
  Ctd().Click(box::kReadPressureGain);
  EXPECT_EQ(Text(box::kPressureGain), "200");
  EXPECT_EQ(Text(box::kPressureOffset), "50");
  EXPECT_EQ(LastStatus(), "Received Gain/Offset OK");

  // First answered, second silent.
  tag_.SetOnce(kReadPressureGain, Checked({0, 1, 0, 2}));
  tag_.Set(kReadPressureGain, {});
  Ctd().Click(box::kReadPressureGain);
  EXPECT_EQ(Text(box::kPressureGain), "");
  EXPECT_EQ(Text(box::kPressureOffset), "");
  EXPECT_EQ(LastStatus(), "Get gain/offset failed");

  // First silent: no second request.
  tag_.Clear();
  Ctd().Click(box::kReadPressureGain);
  // A silent first answer stops the read, so the second request is never sent.
  EXPECT_EQ(tag_.Count(kReadPressureGain), 1);

  tag_.SetOnce(kReadPressureCal, Checked(CalibrationRecord()));
  // A 20-byte record is shorter than the 25 bytes a calibration needs, so the read fails and the
  // box is emptied.
  tag_.Set(kReadPressureCal, Checked(Bytes(20, 0)));  // short
  Ctd().Click(box::kReadPressureCalibration);
  EXPECT_EQ(Text(box::kPressureCalibration), "");
  EXPECT_EQ(LastStatus(), "Retrieve cal FAILED");
}

TEST_F(CtdDialogTest, GainAndOffsetAreWrittenFramed) {
  Show();
  // 70000 mod 65536 = 4464 = 0x1170, which goes out as 0x11 0x70. The offset 12 follows as 0x00
  // 0x0C.
  Ctd().SetText(box::kPressureGain, "70000");  // kept to 16 bits: 4464
  Ctd().SetText(box::kPressureOffset, "12");
  Ctd().Click(box::kSetPressureGain);
  const auto requests = tag_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the command, the two words and the echo are compared. The checksum byte follows them.
  EXPECT_EQ(
      Bytes(requests[0].begin(), requests[0].begin() + 6),
      (Bytes{kSetPressureGain, 0x11, 0x70, 0x00, 0x0C, std::uint8_t(kSetPressureGain + 0x42)}));
  EXPECT_EQ(LastStatus(), "Set Gain/Offset; OK");
}

// Pressure passes with coefficients up to c2 without asking. Conductivity allows only c1 and c0,
// so its c2 = 1 triggers the question.
TEST_F(CtdDialogTest, CalibrationIsCheckedAgainstTheChannelsLimit) {
  Show();
  Ctd().SetText(box::kPressureCalibration, "15,0,0,0,1.5,2.5,-3");
  Ctd().Click(box::kSetPressureCalibration);
  EXPECT_TRUE(ui_.messages.empty());
  auto requests = tag_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // 1 command byte + 25 record bytes + echo + checksum = 28.
  ASSERT_EQ(requests[0].size(), 28u);  // command, record, echo, checksum
  EXPECT_EQ(requests[0][0], kSetPressureCal);
  EXPECT_EQ(requests[0][1], 15);
  EXPECT_EQ(LastStatus(), "Set Cal; OK");

  tag_.Clear();
  Ctd().SetText(box::kConductivityCalibration, "15,0,0,1,0,2,3");
  // The scripted No answers the question box, and the store is abandoned before anything is sent.
  ui_.message_answers = {kAnswerNo};
  Ctd().Click(box::kSetConductivityCalibration);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Store anyway?");
  EXPECT_EQ(ui_.messages[0].caption, "Too many coefficients. Maximum is 2 for this channel");
  EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Question);
  EXPECT_EQ(ui_.messages[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(LastStatus(), "Store cal: cancelled");
  EXPECT_TRUE(tag_.Commands().empty());

  // Yes stores the record even though it has too many coefficients.
  ui_.message_answers = {kAnswerYes};
  Ctd().Click(box::kSetConductivityCalibration);
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kSetConductivityCal}));

  tag_.Clear();
  status_.clear();
  // Fewer than six coefficients after the type is illegal and is reported on the status line.
  Ctd().SetText(box::kPressureCalibration, "15,1.5,2.5,-3");
  Ctd().Click(box::kSetPressureCalibration);
  EXPECT_EQ(LastStatus(), "Illegal calibration string (format is 15,c5,c4,c3,c2,c1,c0)");
  Ctd().SetText(box::kPressureCalibration, "");
  Ctd().Click(box::kSetPressureCalibration);
  // The one line left is the illegal-string message. An empty box adds none and sends nothing.
  EXPECT_EQ(status_.size(), 1u);  // nothing typed: nothing said
  EXPECT_TRUE(tag_.Commands().empty());
}

// With no connection, every button returns silently: nothing is sent and no status line is posted.
TEST_F(CtdDialogTest, NothingHappensWithoutAConnectionOrDuringADownload) {
  Show();
  connection_.UserDisconnect();
  status_.clear();
  for (int id : {box::kSingle, box::kReadPressureGain, box::kSetPressureGain,
                 box::kReadPressureCalibration, box::kSetPressureCalibration})
    Ctd().Click(id);
  EXPECT_TRUE(tag_.Commands().empty());
  EXPECT_TRUE(status_.empty());

  ASSERT_TRUE(connection_.UserConnect());
  // During a download the buttons are refused too, and continuous mode is not entered.
  download_running_ = true;
  for (int id : {box::kSingle, box::kContinuous, box::kReadPressureGain}) Ctd().Click(id);
  EXPECT_TRUE(tag_.Commands().empty());
  EXPECT_FALSE(dialogs_->CtdReadingContinuously());
}

// Closing from inside the question box does not cut the store short. The command still goes out,
// ctd() is already null, and destruction waits until the click has returned.
TEST_F(CtdDialogTest, ClosedDuringItsOwnQuestionTheDialogFinishesFirst) {
  Show();
  Ctd().SetText(box::kConductivityCalibration, "15,0,0,1,0,2,3");
  ui_.while_message_shows = [this] {
    dialogs_->CloseCtd();
    // Running posted work here destroys nothing, so the window outlives its own handler.
    ui_.RunPosted();  // the event loop inside the question box
  };
  Ctd().Click(box::kSetConductivityCalibration);
  EXPECT_EQ(dialogs_->ctd(), nullptr);
  EXPECT_EQ(tag_.Commands(), (std::vector<std::uint8_t>{kSetConductivityCal}));
  EXPECT_EQ(ui_.dialogs_destroyed, 0);
  EXPECT_EQ(suspend_count_, 0);
  ui_.while_message_shows = nullptr;
  // Only after the question box and the click have finished does a posted run destroy the window.
  ui_.RunPosted();
  EXPECT_EQ(ui_.dialogs_destroyed, 1);
}

class OldFirmwareCtd : public CtdDialogTest {
 protected:
  // Firmware 150 is below 200, so sets are acknowledged with "Set OK" text.
  void SetUp() override { Start(150); }
};

// Old firmware gets bare blocks with no echo or checksum, each sent twice. Each send gets its own
// numbered status line.
TEST_F(OldFirmwareCtd, SettingsAreWrittenRawTwice) {
  Show();
  Ctd().SetText(box::kPressureGain, "100");
  Ctd().SetText(box::kPressureOffset, "7");
  Ctd().Click(box::kSetPressureGain);
  // Gain 100 = 0x0064 and offset 7 = 0x0007, as big-endian words.
  const Bytes block{kSetPressureGain, 0x00, 0x64, 0x00, 0x07};
  EXPECT_EQ(tag_.Requests(), (std::vector<Bytes>{block, block}));
  EXPECT_TRUE(SawStatus("Set Gain/Offset (1); Set OK"));
  EXPECT_TRUE(SawStatus("Set Gain/Offset (2); Set OK"));

  tag_.Clear();
  // Semicolons are accepted as separators, like commas.
  Ctd().SetText(box::kPressureCalibration, "15;0;0;0;0;1;0");
  const std::uint64_t before = clock_.steady_ms;
  Ctd().Click(box::kSetPressureCalibration);
  Bytes record{kSetPressureCal};
  const Bytes cal = CalibrationRecord();
  record.insert(record.end(), cal.begin(), cal.end());
  // The calibration block is the command and the 25-byte record, also sent twice.
  EXPECT_EQ(tag_.Requests(), (std::vector<Bytes>{record, record}));
  EXPECT_TRUE(SawStatus("Set Cal (1); Set OK"));
  EXPECT_TRUE(SawStatus("Set Cal (2); Set OK"));
  // The two sends take at least 30 ms on the fixture's steady clock.
  EXPECT_GE(clock_.steady_ms - before, 30u);
}

}  // namespace
}  // namespace morvane
