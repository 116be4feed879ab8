/*
 * Drives the GPS snapshot test as a state machine stepped by a one-second timer, each step making
 * at most one command exchange with the tag. Grab moves it to switching on; from there it requests
 * a snapshot, polls for the result, shows and logs it, and then switches off or, with Continuous
 * ticked, starts over. A failure answer sends it to switching off and then idle. Close ends the
 * machine and returns the suspend count the constructor raised.
 */
#include "instruments/gps_dialog.h"

#include <array>
#include <cstdlib>
#include <string>

#include "config/c_number.h"
#include "instruments/exception_guard.h"
#include "platform/format_text.h"
#include "instruments/gps_result.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "platform/clock.h"
#include "platform/ui_port.h"
#include "resources/gps_dialog.h"

namespace morvane {
namespace {

namespace box = gps_box;

constexpr std::uint8_t kGpsSnapshot = 0xE0;
constexpr std::uint8_t kGpsResultRequest = 0xE1;
constexpr std::uint8_t kGpsOn = 0xE7;
constexpr std::uint8_t kGpsOff = 0xE8;

// Answers to the snapshot and result requests.
constexpr std::uint8_t kBusy = 0xE2;  // I2C bus busy; for a result: still processing
constexpr std::uint8_t kStarted = 0xE3;
constexpr std::uint8_t kFastlocError = 0xE4;
constexpr std::uint8_t kResultReady = 0xE5;

// Shown in the mode box at start, and sent in its place when the box is empty.
constexpr unsigned kDefaultMode = 3;
constexpr unsigned kDefaultMaxWait = 30;
constexpr int kTimerPeriodMs = 1000;
// The boxes are read this far.
constexpr std::size_t kBoxChars = 100;

// Cleared when a result comes back short, so values from an earlier snapshot do not stay on
// screen.
constexpr int kResultBoxes[] = {box::kTemperature,
                                box::kSatelliteCount,
                                box::kFrequencyOffset,
                                box::kSatelliteNumbers,
                                box::kPseudoranges,
                                box::kSignalStrengths,
                                box::kMax,
                                box::kNoiseFloor,
                                box::kScaled};

std::string BoxText(Form& form, int id) {
  return form.Text(id).substr(0, kBoxChars);
}

}  // namespace

GpsDialog::GpsDialog(InstrumentContext context, Form& form, const std::string& results_file)
    : c_(context), form_(form) {
  c_.host.RaiseSuspend();
  form_.SetText(box::kModeNumber, FormatText("%hu", static_cast<unsigned short>(kDefaultMode)));
  form_.SetText(box::kMaxWait, FormatText("%hu", static_cast<unsigned short>(kDefaultMaxWait)));
  // Each tick runs inside the guard, so a throw from the link shows a message box instead of
  // leaving the timer callback.
  timer_ = c_.ui.StartTimer(kTimerPeriodMs, [this] { RunGuarded(c_.ui, [this] { Step(); }); });
  // A failed open leaves results_ null, which only turns logging off.
  results_ = std::fopen(results_file.c_str(), "a");
}

GpsDialog::~GpsDialog() {
  // After Close, timer_ is 0 and results_ null, so nothing is released twice.
  if (timer_ != 0) c_.ui.KillTimer(timer_);
  if (results_) std::fclose(results_);
}

void GpsDialog::Close() {
  if (closed_) return;
  closed_ = true;
  if (results_) std::fclose(results_);
  results_ = nullptr;
  // The timer stops before the switch-off command so no later tick sends anything, and the suspend
  // count drops only after that traffic.
  c_.ui.KillTimer(timer_);
  timer_ = 0;
  SwitchGps(kGpsOff);
  c_.host.LowerSuspend();
}

void GpsDialog::Command(int id, int code) {
  // Grab restarts from switching on in any state, abandoning a snapshot that is still being waited
  // for.
  if (id == box::kGrab && code == kClicked) state_ = kSwitchingOn;
}

void GpsDialog::Step() {
  switch (state_) {
    case kSwitchingOff:
      SwitchGps(kGpsOff);
      state_ = kIdle;
      break;
    case kSwitchingOn:
      SwitchGps(kGpsOn);
      state_ = kRequestingSnapshot;
      break;
    case kRequestingSnapshot:
      RequestSnapshot();
      break;
    case kWaitingForResult:
      AskForResult();
      break;
    default:
      break;
  }
}

void GpsDialog::SwitchGps(std::uint8_t command) {
  // The answer only tells that the tag heard; its value means nothing.
  std::uint8_t answer = 0;
  c_.link.SendCommand(command);
  c_.link.ReceiveReply(&answer, 1, true, 1);
}

void GpsDialog::RequestSnapshot() {
  // Without a connection the request waits for the next tick.
  if (!c_.connection.EnsureConnected()) return;
  const std::string typed = BoxText(form_, box::kModeNumber);
  // The box is read as a number and kept to the byte the tag takes.
  const auto mode =
      static_cast<std::uint8_t>(typed.empty() ? kDefaultMode : ParseCLong(typed) & 0xFF);
  form_.SetText(box::kModeNumber, FormatText("%hu", static_cast<unsigned short>(mode)));
  std::uint8_t answer = 0;
  c_.link.SendCommand(kGpsSnapshot, &mode, 1);
  c_.link.ReceiveReply(&answer, 1, true, 1);
  switch (answer) {
    case kStarted:
      state_ = kWaitingForResult;
      snapshot_start_ms_ = c_.clock.SteadyMs();
      SetStatus("Grabbing snapshot");
      break;
    case kBusy:
      state_ = kSwitchingOff;
      SetStatus("I2C busy");
      break;
    case kFastlocError:
      state_ = kSwitchingOff;
      SetStatus("Fastloc error");
      break;
    // Any other value, including the initial 0 if the reply did not overwrite it, switches the GPS
    // off.
    default:
      state_ = kSwitchingOff;
      SetStatus("Harnel comms error");
      break;
  }
}

long GpsDialog::ElapsedSeconds() const {
  // The steady clock: a change of the PC's clock during a wait neither ends it
  // early nor stretches it.
  return static_cast<long>((c_.clock.SteadyMs() - snapshot_start_ms_) / 1000);
}

void GpsDialog::AskForResult() {
  // The status is written before the connection check, so it shows even on ticks that send
  // nothing.
  SetStatus("Requesting result");
  if (!c_.connection.EnsureConnected()) return;
  std::uint8_t answer = 0;
  c_.link.SendCommand(kGpsResultRequest);
  c_.link.ReceiveReply(&answer, 1, true, 1);
  const long elapsed = ElapsedSeconds();
  switch (answer) {
    case kBusy: {
      SetStatus(FormatText("Processing snapshot (%ld secs)", elapsed));
      // The box is read again on every busy answer, so an edit during the wait applies at once;
      // with 30 the wait ends once 31 seconds have passed.
      if (elapsed > ParseCLong(BoxText(form_, box::kMaxWait))) {
        SetStatus(FormatText("TIMEOUT (%ld secs)", elapsed));
        state_ = kSwitchingOff;
      }
      break;
    }
    case kFastlocError:
      SetStatus("Fastloc error");
      state_ = kSwitchingOff;
      break;
    case kResultReady:
      ShowResult(elapsed);
      break;
    default:
      break;  // no answer yet: ask again next tick
  }
}

void GpsDialog::ShowResult(long elapsed) {
  GpsResult result{};
  // The result bytes are a second reply following the ready answer.
  const std::size_t got = c_.link.ReceiveReply(result.data(), result.size(), true, 1);
  // Continuous is read here, when the result arrives, and decides the next state for complete and
  // short results alike.
  const int next = form_.Checked(box::kContinuous) ? kSwitchingOn : kSwitchingOff;
  if (got < result.size()) {
    // A short result would be decoded from zeros: show and log nothing of it.
    for (int id : kResultBoxes) form_.SetText(id, "");
    SetStatus(FormatText("Result incomplete (%zu of %zu bytes)", got, result.size()));
    state_ = next;
    return;
  }

  const GpsResultTexts t = DescribeGpsResult(result);
  form_.SetText(box::kTemperature, t.temperature);
  form_.SetText(box::kSatelliteCount, t.satellite_count);
  form_.SetText(box::kFrequencyOffset, t.frequency_offset);
  // For example 14 reported satellites show as "14 satellites: 12 listed".
  if (t.listed_satellites < t.reported_satellites)
    SetStatus(FormatText("Data ready (%ld secs), %u satellites: %u listed", elapsed,
                     t.reported_satellites, t.listed_satellites));
  else
    SetStatus(FormatText("Data ready (%ld secs)", elapsed));
  form_.SetText(box::kSatelliteNumbers, t.satellite_numbers);
  form_.SetText(box::kPseudoranges, t.pseudoranges);
  form_.SetText(box::kSignalStrengths, t.signal_strengths);
  form_.SetText(box::kMax, t.max);
  form_.SetText(box::kNoiseFloor, t.noise_floor);
  form_.SetText(box::kScaled, t.scaled);
  if (results_) {
    std::fprintf(results_, "%s\n", t.log_line.c_str());
    // Each line reaches the disk at once; a long continuous run loses nothing
    // if the program ends abruptly.
    std::fflush(results_);
  }
  state_ = next;
}

void GpsDialog::SetStatus(const std::string& text) {
  form_.SetText(box::kStatus, text);
}

}  // namespace morvane
