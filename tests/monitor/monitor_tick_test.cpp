/*
 * Drives the monitor tick through the fixture against a ScriptedTag whose answers come from a
 * TickScript that each test edits between ticks. After each Tick the tests check box texts on the
 * main form, the link's firmware version, MonitorState fields and the requests the tag recorded.
 * They cover how the snapshot is decoded and how the firmware version is learned from its length,
 * the retrieve command 1051 played by the test, the accelerometer countdown, the extra channel's
 * poll and read states, and the silent, corrupt, paused and disconnected paths.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "tests/monitor/monitor_fixture.h"
#include "tests/monitor/scripted_tag.h"

namespace morvane {
namespace {

using testing::Bytes;
using testing::Checked;
using testing::ScriptedTag;

// What the tag of these tests answers; changed by the test between ticks.
struct TickScript {
  // Guards every field: Answer runs on the tag's serving thread while the test thread changes
  // fields through Set.
  std::mutex mutex;
  // Written big-endian into snapshot bytes 26 and 27, where the tick learns the version from.
  std::uint16_t firmware = 213;
  // Written big-endian into snapshot bytes 20 and 21; 517 matches the body box most tests type, so
  // no retrieve is dispatched.
  std::uint16_t body_number = 517;
  // Snapshot cuts the reply to this length before the checksum, so shorter lengths drop the body
  // and firmware fields.
  std::size_t snapshot_length = 32;
  bool snapshot_silent = false;
  // Flips one bit after the checksum is added, so the check fails.
  bool snapshot_corrupt = false;
  // In these tests 0 keeps the channel polling, 1 makes it ready and any other value stops it.
  std::uint8_t poll_answer = 0;
  // The first byte marks the reading valid; the test at 336 zeroes it to get dashes.
  Bytes extra = {1, 0, 0, 0, 0x79, 0x18, 0x00, 0x78, 0, 0, 0x00, 0x28};
  bool accelerometer_silent = false;

  Bytes Snapshot() {
    Bytes r = {0x50, 0x40, 0x33, 0x20, 0x84, 0xB2, 0x1F, 0x40};  // 04-Dec-2026 20:33:40, AD 8000
    r.resize(32, 0);
    // High byte first; the comma operator just joins the two stores.
    r[20] = static_cast<std::uint8_t>(body_number >> 8),
    r[21] = static_cast<std::uint8_t>(body_number);
    r[26] = static_cast<std::uint8_t>(firmware >> 8), r[27] = static_cast<std::uint8_t>(firmware);
    // Resizing after patching lets a length of 22 keep bytes 20 and 21 but cut bytes 26 and 27,
    // while 20 or 21 cuts both.
    r.resize(snapshot_length);
    return Checked(r);
  }

  Bytes Answer(const Bytes& request) {
    std::lock_guard<std::mutex> lock(mutex);
    // Dispatches on the command byte; any command not listed gets silence.
    switch (request[0]) {
      case 0x4F: {
        if (snapshot_silent) return {};
        Bytes reply = Snapshot();
        if (snapshot_corrupt) reply[8] ^= 0x10;
        return reply;
      }
      case 0xB8:
        return Checked({poll_answer});
      case 0xB9:
        return Checked(extra);
      case 0xB5:
        return accelerometer_silent ? Bytes{} : Checked({0, 0, 0, 0, 0x08, 0x00});
      case 0xB3:
        return Checked({0x01, 0xF4});
      default:
        return {};
    }
  }
  template <typename Change>
  void Set(Change change) {
    std::lock_guard<std::mutex> lock(mutex);
    change(*this);
  }
};

// script_ is declared before tag_, so it exists before the tag's thread can call Answer, and tag_
// is destroyed first, joining that thread before the script goes.
class MonitorTickTest : public testing::MonitorFixture {
 protected:
  MonitorTickTest() : tag_([this](const Bytes& r) { return script_.Answer(r); }) {
    commands_[1051] = [this] { ++retrieves_; };
  }
  // Connecting with firmware 0 makes the first tick learn the version from the snapshot.
  void SetUp() override { Connect(tag_.device(), 0); }

  TickScript script_;
  ScriptedTag tag_;
  int retrieves_ = 0;
};

TEST_F(MonitorTickTest, SnapshotFillsTheMonitorAndTeachesTheFirmwareVersion) {
  form().SetText(108, "517");
  Tick();
  EXPECT_EQ(Text(121), "04-Dec-2026 20:33:40");
  EXPECT_EQ(Text(122), "04-Dec-2026 20:33:40");
  EXPECT_EQ(Text(410), "8000");
  EXPECT_EQ(Text(178), "213");
  EXPECT_EQ(Text(108), "517");
  EXPECT_EQ(link_.FirmwareVersion(), 213);
  // A full tick takes the countdown down by one.
  EXPECT_EQ(state_.accelerometer_countdown, 5);
  EXPECT_EQ(retrieves_, 0);
  EXPECT_FALSE(state_.tick_busy);
  // The snapshot request is a lone "O", whatever the firmware.
  EXPECT_EQ(tag_.Requests().front(), Bytes{0x4F});
}

TEST_F(MonitorTickTest, ShortSnapshotsSetTheFirmwareVersionByLength) {
  struct Case {
    std::size_t length;
    std::uint16_t firmware_after;
    const char* body_box_after;
  } cases[] = {{20, 150, "9"}, {21, 150, "9"}, {22, 1, "517"}, {27, 1, "517"}, {28, 213, "517"}};
  for (const Case& c : cases) {
    script_.Set([&](TickScript& s) { s.snapshot_length = c.length; });
    // Resetting the version and the box per case makes each result come from this tick alone.
    link_.SetFirmwareVersion(150);
    form().SetText(108, "9");
    state_.accelerometer_countdown = 6;
    Tick();
    EXPECT_EQ(link_.FirmwareVersion(), c.firmware_after) << c.length;
    EXPECT_EQ(Text(108), c.body_box_after) << c.length;
    EXPECT_EQ(Text(122), "04-Dec-2026 20:33:40") << c.length;
    // Every length still counts as a response, so the countdown moves from 6 to 5.
    EXPECT_EQ(state_.accelerometer_countdown, 5) << c.length;
  }
}

TEST_F(MonitorTickTest, ADifferentTagIsRetrievedExactlyOnce) {
  // An empty box differs from the tag's 517, so the first tick dispatches the retrieve and the box
  // then matches for the next two.
  form().SetText(108, "");
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(retrieves_, 1);
  EXPECT_EQ(Text(108), "517");
  EXPECT_EQ(state_.accelerometer_countdown, 3);

  script_.Set([](TickScript& s) { s.body_number = 600; });
  Tick();
  EXPECT_EQ(retrieves_, 2);
  EXPECT_EQ(Text(108), "600");
  EXPECT_EQ(state_.accelerometer_countdown, 5);  // 6 after the retrieve, then this tick's

  // Body number 0 is shown but dispatches no retrieve.
  script_.Set([](TickScript& s) { s.body_number = 0; });
  Tick();
  Tick();
  EXPECT_EQ(retrieves_, 2);
  EXPECT_EQ(Text(108), "0");
}

TEST_F(MonitorTickTest, TheRetrieveRunsInsideTheTickAndATickInsideItDoesNothing) {
  // The retrieve reenters Tick; while the outer tick is busy the inner one must send nothing.
  commands_[1051] = [this] {
    ++retrieves_;
    const auto before = tag_.Requests().size();
    Tick();
    EXPECT_EQ(tag_.Requests().size(), before);
  };
  Tick();
  EXPECT_EQ(retrieves_, 1);
}

TEST_F(MonitorTickTest, AccelerometerIsReadByFirmwareWhenTheCountdownRunsOut) {
  struct Case {
    std::uint16_t firmware;
    std::uint8_t command;
    const char* error;
    const char* angle;
    int angle_box;
  } cases[] = {
      {213, 0xB5, "0.0", "-0.0", 373},  // 1 g straight down the z axis
      {100, 0xB3, "-50.0000", "60.00", 183},
      {65, 0, "", "", 183},
  };
  form().SetText(108, "517");
  for (const Case& c : cases) {
    script_.Set([&](TickScript& s) { s.firmware = c.firmware; });
    // The script's firmware changed, so this tick relearns it from the snapshot.
    Tick();  // learns the firmware
    form().SetText(375, "old");
    form().SetText(c.angle_box, "old");
    tag_.ClearRequests();
    // A countdown of 1 makes this tick read the accelerometer and reset the countdown to 5.
    state_.accelerometer_countdown = 1;
    Tick();
    EXPECT_EQ(Text(375), c.error) << c.firmware;
    EXPECT_EQ(Text(c.angle_box), c.angle) << c.firmware;
    EXPECT_EQ(state_.accelerometer_countdown, 5);
    EXPECT_EQ(tag_.Count(0xB5) + tag_.Count(0xB3), c.command ? 1 : 0) << c.firmware;
  }
}

TEST_F(MonitorTickTest, AMissingAccelerometerReplyShowsDashes) {
  form().SetText(108, "517");
  script_.Set([](TickScript& s) { s.accelerometer_silent = true; });
  Tick();
  state_.accelerometer_countdown = 1;
  Tick();
  EXPECT_EQ(Text(375), "---");
  EXPECT_EQ(Text(373), "---");
}

TEST_F(MonitorTickTest, ExtraChannelIsPolledThenReadThenPolledAgain) {
  form().SetText(108, "517");
  // The extra channel is only polled once a body has been retrieved.
  state_.body_retrieved = true;
  Tick();  // learns firmware 213, polls: nothing yet
  EXPECT_EQ(state_.extra_channel, kExtraChannelPolling);
  EXPECT_EQ(tag_.Count(0xB8), 1);

  script_.Set([](TickScript& s) { s.poll_answer = 1; });
  Tick();
  EXPECT_EQ(state_.extra_channel, kExtraChannelReady);
  // With slope 0.1 and offset 100, AD 31000 gives 0.1 * 31000 + 100 = 3200 ohms.
  body_.PutFloat32(body::ext_ohms_slope, 0.1);
  body_.PutFloat32(body::ext_ohms_offset, 100);
  Tick();
  EXPECT_EQ(tag_.Count(0xB9), 1);
  EXPECT_EQ(Text(346), "31000");
  EXPECT_EQ(Text(348), "3200.0");
  EXPECT_EQ(Text(395), "120");
  EXPECT_EQ(Text(399), "0.050");
  EXPECT_EQ(state_.extra_channel, kExtraChannelReady);  // polled again in the same tick

  // Zeroing the validity byte turns every extra-channel box to dashes.
  script_.Set([](TickScript& s) { s.extra[0] = 0; });
  Tick();
  EXPECT_EQ(Text(346), "---");
  EXPECT_EQ(Text(399), "---");
}

TEST_F(MonitorTickTest, ExtraChannelStopsForGoodOnAnyOtherAnswer) {
  form().SetText(108, "517");
  state_.body_retrieved = true;
  // Any poll answer other than 0 or 1 stops the channel; later answers of 1 are never asked for.
  script_.Set([](TickScript& s) { s.poll_answer = 7; });
  Tick();
  EXPECT_EQ(state_.extra_channel, kExtraChannelStopped);
  script_.Set([](TickScript& s) { s.poll_answer = 1; });
  Tick();
  Tick();
  EXPECT_EQ(tag_.Count(0xB8), 1);
  EXPECT_EQ(tag_.Count(0xB9), 0);
}

TEST_F(MonitorTickTest, ExtraChannelNeedsFirmware139AndARetrievedBody) {
  form().SetText(108, "517");
  script_.Set([](TickScript& s) { s.poll_answer = 1; });
  Tick();
  Tick();
  EXPECT_EQ(tag_.Count(0xB8), 0);  // no body retrieved
  state_.body_retrieved = true;
  // With a body retrieved, firmware 138 is still too old for the poll.
  script_.Set([](TickScript& s) { s.firmware = 138; });
  Tick();
  Tick();
  EXPECT_EQ(tag_.Count(0xB8), 0);
}

TEST_F(MonitorTickTest, SilenceLeavesNoResponseAndTheCountdownAlone) {
  form().SetText(108, "517");
  Tick();
  form().SetText(410, "kept");
  script_.Set([](TickScript& s) { s.snapshot_silent = true; });
  Tick();
  EXPECT_EQ(Text(122), "*** No response ***");
  EXPECT_EQ(Text(410), "kept");
  // The silent tick did not take the countdown below 5, and box 410 kept its text.
  EXPECT_EQ(state_.accelerometer_countdown, 5);
}

TEST_F(MonitorTickTest, ACorruptSnapshotIsNoResponse) {
  form().SetText(108, "517");
  script_.Set([](TickScript& s) { s.snapshot_corrupt = true; });
  Tick();
  EXPECT_EQ(Text(122), "*** No response ***");
  EXPECT_TRUE(SawStatus("Checksum failed"));
  EXPECT_EQ(Text(410), "");
  // A failed checksum teaches no version, so it stays at the 0 Connect set.
  EXPECT_EQ(link_.FirmwareVersion(), 0);
}

TEST_F(MonitorTickTest, ATagThatVanishesMidTickLeavesNoResponse) {
  form().SetText(108, "517");
  state_.body_retrieved = true;
  Tick();
  // The tag closes its end instead of answering, while the link still counts the port open.
  tag_.VanishOnNextRequest();
  Tick();
  EXPECT_EQ(Text(122), "*** No response ***");
  EXPECT_FALSE(state_.tick_busy);
  Tick();  // the port is still open as far as the link knows; nothing hangs
  EXPECT_EQ(Text(122), "*** No response ***");
}

TEST_F(MonitorTickTest, PausedOrSuspendedTicksStayOffTheLine) {
  // A paused tick still clicks the CTD dialog and refills the port combo, but sends nothing to the
  // tag.
  state_.paused = true;
  Tick();
  EXPECT_EQ(Text(121), "-- paused --");
  EXPECT_EQ(ctd_clicks_, 1);  // the CTD dialog still gets its reading
  EXPECT_EQ(port_refills_, 1);

  state_.paused = false;
  // A raised suspend count skips the tick entirely, CTD click included.
  state_.suspend_count = 1;
  Tick();
  EXPECT_EQ(Text(121), "-- paused --");
  EXPECT_EQ(ctd_clicks_, 1);
  EXPECT_EQ(port_refills_, 1);  // consumed by the first tick
  EXPECT_TRUE(tag_.Requests().empty());
}

TEST_F(MonitorTickTest, WithoutAConnectionTheTagTimeSaysWhy) {
  // With no connection box 121 still shows a time, only box 122 explains, and no request is sent.
  connection_.UserDisconnect();
  Tick();
  EXPECT_EQ(Text(121), "04-Dec-2026 20:33:40");
  EXPECT_EQ(Text(122), "-- not connected --");
  EXPECT_TRUE(tag_.Requests().empty());
}

TEST_F(MonitorTickTest, PauseButtonToggles) {
  status_.clear();
  // The click runs through the fixture's Dispatch into RunMonitorCommand, which toggles the pause
  // state, the button label and the status line.
  form().Click(181);
  EXPECT_TRUE(state_.paused);
  EXPECT_EQ(Text(181), "Restart");
  form().Click(181);
  EXPECT_FALSE(state_.paused);
  EXPECT_EQ(Text(181), "Pause");
  EXPECT_EQ(status_, (std::vector<std::string>{"Monitoring paused", "Monitoring restarted"}));
}

}  // namespace
}  // namespace morvane
