/*
 * Runs the periodic monitor refresh. RunMonitorTick blocks re-entry with a scoped busy flag, then
 * a Tick object works through a fixed sequence on one connection. The port list and PC time box
 * are refreshed first, and the tick stops early while paused or while `suspend_count` is nonzero.
 * Otherwise it reads, in order: the extra channel when it is ready, the snapshot, the
 * accelerometer or tilt every few ticks, and a poll of the extra channel. The extra-channel stage
 * and the accelerometer countdown live in `state` and carry over from tick to tick.
 */
#include "monitor/monitor_tick.h"

#include <array>
#include <string>

#include "config/body_fields.h"
#include "config/body_record.h"
#include "config/c_number.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "monitor/monitor_boxes.h"
#include "monitor/sensor_readouts.h"
#include "monitor/snapshot.h"
#include "platform/format_text.h"
#include "platform/log_date.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {

constexpr std::uint8_t kSnapshotRequest = 0x4F;  // "O", always written unframed
constexpr std::uint8_t kExtraReadout = 0xB9;
constexpr std::uint8_t kExtraPoll = 0xB8;
constexpr std::uint8_t kAccelerometer = 0xB5;
constexpr std::uint8_t kTilt = 0xB3;

// The accelerometer is tried before tilt, so the tilt command is used only for firmware 66 to 208;
// the extra channel needs 139 or later.
constexpr std::uint16_t kExtraChannelFirmware = 139;
constexpr std::uint16_t kTiltFirmware = 66;
constexpr std::uint16_t kAccelerometerFirmware = 209;

// The countdown counts only ticks that got a snapshot. Starting from 5, the decrements give 4, 3,
// 2 and 1, and the fifth such tick reaches 0 and reads.
constexpr int kCountdownAfterRead = 5;
constexpr int kCountdownAfterRetrieve = 6;
// The "Body" box is read this far, as a decimal number.
constexpr std::size_t kBodyBoxChars = 20;

// Sets the referenced flag when built and clears it when destroyed, so `tick_busy` is cleared on
// every way out of RunMonitorTick, exceptions included. Copying is deleted so that only one object
// ever clears it.
class BusyFlag {
 public:
  explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyFlag() { flag_ = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  bool& flag_;
};

class Tick {
 public:
  explicit Tick(MonitorContext& c) : c_(c), form_(c.ui.Main()) {}

  void Run() {
    if (c_.state.ports_changed) {
      c_.host.FillPortCombo();
      c_.state.ports_changed = false;
    }
    // This runs before the paused check, so it also happens while paused, provided nothing holds
    // the line.
    if (c_.state.suspend_count == 0) c_.host.ClickContinuousCtd();
    if (c_.state.paused) {
      form_.SetText(box::kPcTime, "-- paused --");
      return;
    }
    // Paused is tested first, so the paused text shows even while a command holds the line; when
    // the line is held, both time boxes keep their earlier text.
    if (c_.state.suspend_count != 0) return;

    // `tag_time` starts as the PC time and is passed by address to EnsureConnected; whatever it
    // holds at the end of the tick goes into the tag-time box.
    std::string tag_time = FormatLogDate(c_.clock.NowUtc());
    form_.SetText(box::kPcTime, tag_time);
    if (c_.connection.EnsureConnected(&tag_time)) {
      // A Ready stage set by the poll at the end of one tick is acted on at the start of the next
      // tick.
      if (ExtraChannelActive(kExtraChannelReady)) ReadExtraChannel();
      if (ReadSnapshot(tag_time)) CountDownToAccelerometer();
      if (ExtraChannelActive(kExtraChannelPolling)) PollExtraChannel();
    }
    form_.SetText(box::kTagTime, tag_time);
  }

 private:
  // Needs all three conditions. The firmware version comes from the link, which the snapshot
  // updates during each tick.
  bool ExtraChannelActive(int state) const {
    return c_.link.FirmwareVersion() >= kExtraChannelFirmware && c_.state.body_retrieved &&
           c_.state.extra_channel == state;
  }

  void ReadExtraChannel() {
    std::array<std::uint8_t, kExtraChannelLength> reply{};
    c_.link.SendCommand(kExtraReadout);
    const std::size_t n = c_.link.ReceiveReply(reply.data(), reply.size(), true, 1);
    const ExtraChannelCalibration calibration{
        c_.body.GetFloat32(body::ext_ohms_slope), c_.body.GetFloat32(body::ext_ohms_offset),
        c_.body.GetFloat64(body::ext_therm_h0), c_.body.GetFloat64(body::ext_therm_h1),
        c_.body.GetFloat64(body::ext_therm_h3)};
    const ExtraChannelTexts t = DecodeExtraChannel(reply.data(), n, calibration);
    form_.SetText(box::kExtraAd, t.ad);
    form_.SetText(box::kExtraOhms, t.ohms);
    form_.SetText(box::kExtraCelsius, t.celsius);
    form_.SetText(box::kCondAd, t.cond_ad);
    form_.SetText(box::kConductivity, t.ms_per_cm);
    // The stage returns to polling whatever the reply length, so a missed readout waits for the
    // next poll to answer 1.
    c_.state.extra_channel = kExtraChannelPolling;
  }

  // False when no snapshot came; the tag-time text then says so.
  bool ReadSnapshot(std::string& tag_time) {
    std::array<std::uint8_t, kSnapshotLength> reply{};
    c_.link.WriteRaw(&kSnapshotRequest, 1);
    const std::size_t n = c_.link.ReceiveReply(reply.data(), reply.size(), true, 1);
    // The PC's year settles which four-year cycle the tag's two-bit year falls in.
    const auto snapshot = DecodeSnapshot(reply.data(), n, c_.clock.NowUtc().year);
    if (!snapshot) {
      tag_time = "*** No response ***";
      return false;
    }
    tag_time = snapshot->tag_time;
    long body_box = 0;
    if (snapshot->body_number)
      body_box = ParseCLong(form_.Text(box::kBodyNumber).substr(0, kBodyBoxChars));
    for (const BoxText& shown : snapshot->boxes) form_.SetText(shown.control, shown.text);
    // This is set before ExtraChannelActive and CountDownToAccelerometer read the version later in
    // this same tick.
    if (snapshot->firmware_version) c_.link.SetFirmwareVersion(*snapshot->firmware_version);
    if (snapshot->body_number) {
      const std::uint16_t tag_body = *snapshot->body_number;
      // A zero body number never triggers a retrieve. For example, if the box shows 17 and the tag
      // reports 23, Retrieve is clicked, the countdown is set, and the box becomes 23.
      if (tag_body != 0 && tag_body != body_box) {
        // A different tag: its body is retrieved now, inside this tick.
        c_.host.Click(box::kRetrieveButton);
        // CountDownToAccelerometer then decrements 6 to 5 in this same tick, so the next motion
        // reading comes five snapshot ticks later.
        c_.state.accelerometer_countdown = kCountdownAfterRetrieve;
      }
      form_.SetText(box::kBodyNumber, FormatText("%hu", tag_body));
    }
    return true;
  }

  void CountDownToAccelerometer() {
    // Pre-decrement: a countdown at 1 or below reads on this tick.
    if (--c_.state.accelerometer_countdown > 0) return;
    c_.state.accelerometer_countdown = kCountdownAfterRead;
    const std::uint16_t firmware = c_.link.FirmwareVersion();
    if (firmware >= kAccelerometerFirmware) {
      std::array<std::uint8_t, 6> reply{};
      c_.link.SendCommand(kAccelerometer);
      const std::size_t n = c_.link.ReceiveReply(reply.data(), reply.size(), true, 1);
      const AccelerometerTexts t = DecodeAccelerometer(reply.data(), n);
      form_.SetText(box::kAccelError, t.magnitude_error);
      form_.SetText(box::kPitch, t.pitch);
    } else if (firmware >= kTiltFirmware) {
      std::array<std::uint8_t, 2> reply{};
      c_.link.SendCommand(kTilt);
      const std::size_t n = c_.link.ReceiveReply(reply.data(), reply.size(), true, 1);
      // A reply that is not exactly 2 bytes leaves both boxes showing their previous text.
      if (const auto t = DecodeTilt(reply.data(), n)) {
        form_.SetText(box::kAccelError, t->magnitude_error);
        form_.SetText(box::kTilt, t->tilt);
      }
    } else {
      // Firmware below 66 has neither sensor, so both boxes are cleared.
      form_.SetText(box::kAccelError, "");
      form_.SetText(box::kTilt, "");
    }
  }

  void PollExtraChannel() {
    std::uint8_t answer = 0;
    c_.link.SendCommand(kExtraPoll);
    // No byte is treated as 0, which keeps polling. An answer of 1 moves the stage to ready, and
    // any other value stops the channel, so neither ExtraChannelActive check matches afterwards.
    if (c_.link.ReceiveReply(&answer, 1, true, 1) == 0) answer = 0;
    if (answer == 1)
      c_.state.extra_channel = kExtraChannelReady;
    else if (answer != 0)
      c_.state.extra_channel = kExtraChannelStopped;
  }

  MonitorContext& c_;
  Form& form_;
};

}  // namespace

void RunMonitorTick(MonitorContext& context) {
  // A call that arrives while a tick is still running returns at once.
  if (context.state.tick_busy) return;
  BusyFlag busy(context.state.tick_busy);
  Tick(context).Run();
}

void TogglePause(MonitorContext& context) {
  Form& form = context.ui.Main();
  // Only the flag flips here; the next tick reads it and either shows the paused text or resumes.
  context.state.paused = !context.state.paused;
  form.SetText(box::kPauseButton, context.state.paused ? "Restart" : "Pause");
  context.host.ShowStatus(context.state.paused ? "Monitoring paused" : "Monitoring restarted");
}

}  // namespace morvane
