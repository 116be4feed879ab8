/*
 * Clicks the tag-settings buttons of the monitor form against a ScriptedTag that returns queued
 * replies, then checks the requests sent, statuses, logged actions, message boxes and body fields.
 * Start loads the replies and connects with a chosen firmware. Each Click then takes replies in
 * order, and an empty queue leaves the tag silent. The tests cover setting the clock and reading
 * the reset count, the two-point orientation fit, battery calibration and the RN42 Bluetooth
 * setup. The last two rely on hooked commands that count body saves or disconnect.
 */
#include "monitor/tag_settings.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "tests/monitor/monitor_fixture.h"
#include "tests/monitor/scripted_tag.h"

namespace morvane {
namespace {

using testing::AsciiBytes;
using testing::Bytes;
using testing::Checked;
using testing::ScriptedTag;

// A tag that answers each request with the next scripted reply.
class TagSettingsTest : public testing::MonitorFixture {
 protected:
  // tag_ is declared after mutex_ and replies_, so both exist before its responder can call Next.
  TagSettingsTest() : tag_([this](const Bytes&) { return Next(); }) {
    // Command 1050 counts as a body save, and 235 disconnects as a user would, which the RN42
    // tests depend on.
    commands_[1050] = [this] { ++saves_; };
    commands_[235] = [this] { connection_.UserDisconnect(); };
  }
  void Start(std::uint16_t firmware, std::vector<Bytes> replies) {
    {
      // The lock keeps the queue whole if the scripted tag calls Next from another thread while it
      // is being refilled.
      std::lock_guard<std::mutex> lock(mutex_);
      replies_.assign(replies.begin(), replies.end());
    }
    Connect(tag_.device(), firmware);
  }
  Bytes Next() {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty queue answers with no bytes, which the monitor sees as no reply.
    if (replies_.empty()) return {};
    Bytes reply = replies_.front();
    replies_.pop_front();
    return reply;
  }

  std::mutex mutex_;
  std::deque<Bytes> replies_;
  ScriptedTag tag_;
  int saves_ = 0;
};

// Firmware 100 sends the clock unframed, as command byte 0x54 followed by the six clock bytes. The
// first reply echoes the clock, and the second, a checked byte 3, is the reset count shown in box
// 138.
TEST_F(TagSettingsTest, SetTimeSendsThePcClockAndShowsTheResetCount) {
  clock_.now = {2027, 12, 31, 23, 59, 59, 995, 5};
  body_.PutU16(body::body_number, 517);
  const Bytes clock = {0x99, 0x59, 0x59, 0x23, 0xF1, 0xB2};
  Start(100, {clock, Checked({3})});
  form().Click(1016);
  const auto requests = tag_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], (Bytes{0x54, 0x99, 0x59, 0x59, 0x23, 0xF1, 0xB2}));
  EXPECT_TRUE(SawStatus("Clock changed to 31-Dec-2027 23:59:59"));
  ASSERT_EQ(actions_.size(), 1u);
  EXPECT_EQ(actions_[0].key, "TIME_SET");
  EXPECT_EQ(actions_[0].tag, 517);
  EXPECT_EQ(actions_[0].text, "Time=31-Dec-2027 23:59:59");
  EXPECT_EQ(form().Text(138), "3");
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(TagSettingsTest, SetTimeFramesTheClockForNewFirmwareAndShowsZeroWithoutResetCount) {
  // Only the clock echo is scripted, so the reset-count read gets nothing and box 138 shows 0
  // rather than an error.
  Start(213, {{0x00, 0x40, 0x33, 0x20, 0x84, 0xB2}});
  form().Click(1016);
  const Bytes sent = tag_.Requests().at(0);
  ASSERT_EQ(sent.size(), 9u);  // command, six clock bytes, echo, checksum
  EXPECT_EQ(sent[0], 0x54);
  EXPECT_EQ(sent[7], 0x54 + 0x42);
  // The status time comes from the echoed bytes, the same ones the snapshot test reads as
  // 04-Dec-2026 20:33:40.
  EXPECT_TRUE(SawStatus("Clock changed to 04-Dec-2026 20:33:40"));
  EXPECT_EQ(form().Text(138), "0");
}

TEST_F(TagSettingsTest, SetTimeWithoutAnAnswerSaysTheClockWasNotChanged) {
  // Three bytes are too short for a clock echo, so Set Time fails with a message, a status and a
  // failure action.
  Start(213, {{0x00, 0x40, 0x33}});
  form().Click(1016);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "Connection Error");
  EXPECT_EQ(ui_.messages[0].caption, "The clock was not changed");
  EXPECT_TRUE(SawStatus("Set Clock: FAILED"));
  EXPECT_EQ(actions_.at(0).key, "ACTION");
  EXPECT_EQ(actions_.at(0).text, "Set Time failed");

  // Once disconnected, Set Time sends no request and adds no second message.
  connection_.UserDisconnect();
  tag_.ClearRequests();
  form().Click(1016);
  EXPECT_TRUE(tag_.Requests().empty());
  EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(TagSettingsTest, OrientationVerticalThenHorizontalCalibrates) {
  // Button 372 reads the vertical value (3000) and button 171 the horizontal one (1000). Each
  // reply is one checked big-endian word.
  Start(213, {Checked({0x0B, 0xB8}), Checked({0x03, 0xE8})});  // 3000, then 1000
  form().Click(372);
  // Against the starting horizontal reading of 0 a first estimate already shows.
  EXPECT_DOUBLE_EQ(body_.GetFloat64(body::orientation_scaling), 1000.0 / 3000.0);
  // With both readings, the fit maps 1000 to 0 and 3000 to 1000: scaling = 1000 / (3000 - 1000) =
  // 0.5, and offset = -0.5 × 1000 = -500.
  form().Click(171);
  EXPECT_DOUBLE_EQ(body_.GetFloat64(body::orientation_scaling), 0.5);
  EXPECT_DOUBLE_EQ(body_.GetFloat64(body::orientation_offset), -500);
  EXPECT_EQ(form().Text(368), "-500");
  EXPECT_EQ(form().Text(370), "0.5");
  ASSERT_EQ(actions_.size(), 2u);
  EXPECT_EQ(actions_[0].text, "Vertical orientation: raw=3000 horiz=0 off=-0 scale=0.333333");
  EXPECT_EQ(actions_[1].text, "Horiz orientation: raw=1000 vert=3000 off=-500 scale=0.5");
}

TEST_F(TagSettingsTest, OrientationReadingsOutOfOrderComputeNothing) {
  // Old fit values are preset so the test can show that a failed fit leaves the body untouched and
  // only clears boxes 368 and 370.
  body_.PutFloat64(body::orientation_offset, 7);
  body_.PutFloat64(body::orientation_scaling, 2);
  state_.orientation_horizontal = 1000;
  form().SetText(368, "7");
  // The vertical reading equals the stored horizontal 1000, so ComputeOrientation has no fit to
  // give.
  Start(213, {Checked({0x03, 0xE8})});  // vertical 1000
  form().Click(372);
  EXPECT_EQ(form().Text(368), "");
  EXPECT_EQ(form().Text(370), "");
  EXPECT_EQ(body_.GetFloat64(body::orientation_offset), 7);
  EXPECT_EQ(actions_.at(0).text, "Vertical orientation: raw=1000 horiz=1000 off=7 scale=2");
}

TEST_F(TagSettingsTest, OrientationWithoutAReadingKeepsTheOldOne) {
  // No reply is scripted, so the horizontal reading stays at 0 and the fit is not recomputed.
  state_.orientation_vertical = 3000;
  Start(213, {});
  form().Click(171);
  EXPECT_EQ(state_.orientation_horizontal, 0);
  EXPECT_EQ(form().Text(368), "");
  EXPECT_TRUE(SawStatus("Orientation: no reading"));
  EXPECT_EQ(actions_.at(0).text, "Horiz orientation: no reading");
  EXPECT_EQ(body_.GetFloat64(body::orientation_scaling), 0);
}

TEST(OrientationFit, TwoPoints) {
  // ComputeOrientation takes the vertical reading first and the horizontal one second. It fits a
  // line that gives 0 at the horizontal reading and 1000 at the vertical one, and returns nothing
  // for equal readings or a vertical reading below the horizontal.
  const auto fit = ComputeOrientation(3000, 1000);
  ASSERT_TRUE(fit);
  EXPECT_DOUBLE_EQ(fit->offset + fit->scaling * 1000, 0);
  EXPECT_DOUBLE_EQ(fit->offset + fit->scaling * 3000, 1000);
  EXPECT_FALSE(ComputeOrientation(1000, 1000));
  EXPECT_FALSE(ComputeOrientation(1000, 3000));
}

TEST_F(TagSettingsTest, BatteryCalibrationScalesTheFactorAndSavesTheBody) {
  // Box 262 shows 4000 mV and the typed multimeter reading is 4200, so the factor becomes 1.0 ×
  // 4200 / 4000 = 1.05. The body is then saved once through command 1050.
  body_.PutFloat64(body::Battery_scaling_factor, 1.0);
  form().SetText(262, "4000");
  ui_.modal_script = [](Form& dialog) {
    static_cast<HeadlessForm&>(dialog).Type(kBatteryVoltageEdit, "4200");
  };
  form().Click(329);
  EXPECT_TRUE(SawStatus("Enter multimeter reading in mV: e.g for 4.2V put 4200"));
  EXPECT_DOUBLE_EQ(body_.GetFloat64(body::Battery_scaling_factor), 1.05);
  EXPECT_EQ(form().Text(126), "1.05");
  EXPECT_EQ(saves_, 1);
}

TEST_F(TagSettingsTest, BatteryCalibrationChangesNothingWithoutTwoVoltages) {
  // Each case breaks one condition: a cancelled dialog, text that is not a number, a negative
  // reading, or no usable shown voltage (empty or 0). The dialog still runs every time, which
  // gives five runs.
  struct Case {
    const char* typed;
    int answer;
    const char* shown;
  } cases[] = {
      {"4200", kAnswerCancel, "4000"}, {"abc", kAnswerOk, "4000"}, {"-5", kAnswerOk, "4000"},
      {"4200", kAnswerOk, ""},         {"4200", kAnswerOk, "0"},
  };
  body_.PutFloat64(body::Battery_scaling_factor, 2.0);
  for (const Case& c : cases) {
    form().SetText(262, c.shown);
    ui_.modal_answer = c.answer;
    // c is captured by reference, which holds because the script runs only inside the Click below,
    // while c is still in scope.
    ui_.modal_script = [&c](Form& dialog) {
      static_cast<HeadlessForm&>(dialog).Type(kBatteryVoltageEdit, c.typed);
    };
    form().Click(329);
    EXPECT_EQ(body_.GetFloat64(body::Battery_scaling_factor), 2.0) << c.typed << " " << c.shown;
  }
  EXPECT_EQ(saves_, 0);
  EXPECT_EQ(ui_.modal_runs, 5);
}

TEST_F(TagSettingsTest, Rn42StopsAtTheFirstWrongAnswer) {
  // The second step answers ERR, so the third scripted reply is never requested.
  Start(213, {AsciiBytes("CMD\r\n"), AsciiBytes("ERR\r\n"), AsciiBytes("Reboot!\r\n")});
  status_.clear();
  form().Click(353);
  // The first status depends on the pause state: an unpaused monitor is paused here, while the
  // next test shows a paused one being restarted.
  EXPECT_EQ(status_, (std::vector<std::string>{"Monitoring paused", "RN42: CMD mode",
                                               "RN42: $$$ OK", "RN42: SU,19\n FAILED",
                                               "RN42: config change FAILED", "Disconnecting",
                                               "Please remove Bluetooth magnet and reconnect"}));
  const auto requests = tag_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], AsciiBytes("$$$"));
  EXPECT_EQ(requests[1], AsciiBytes("SU,19\n"));
  // Even after a failed step, the monitor disconnects through command 235 and asks for the magnet
  // to be removed.
  EXPECT_EQ(Dispatched(235), 1);
  EXPECT_TRUE(connection_.user_disconnected());
}

TEST_F(TagSettingsTest, Rn42FullSequenceRestartsAPausedMonitor) {
  // Starting paused makes the sequence report a restart and leaves monitoring running afterwards.
  state_.paused = true;
  Start(213, {AsciiBytes("CMD\r\n"), AsciiBytes("AOK\r\n"), AsciiBytes("Reboot!\r\n")});
  status_.clear();
  form().Click(353);
  EXPECT_FALSE(state_.paused);
  EXPECT_EQ(status_, (std::vector<std::string>{"Monitoring restarted", "RN42: CMD mode",
                                               "RN42: $$$ OK", "RN42: SU,19\n OK", "RN42: R,1\n OK",
                                               "RN42: config change OK", "Disconnecting",
                                               "Please remove Bluetooth magnet and reconnect"}));
  // The reboot command goes last, only after both earlier steps have answered correctly.
  EXPECT_EQ(tag_.Requests().back(), AsciiBytes("R,1\n"));
}

}  // namespace
}  // namespace morvane
