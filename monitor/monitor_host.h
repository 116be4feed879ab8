#pragma once
// What the monitor needs from the main window that owns it: the panes, the
// action log, the port list, the dispatcher (for buttons the monitor presses
// and for the notifications it sends the form) and the CTD dialog. The state
// the monitor keeps between ticks and commands lives in `MonitorState`, which
// the main window owns.

#include <array>
#include <cstdint>
#include <string_view>

namespace morvane {

class BodyForm;
class BodyRecord;
class Clock;
class Connection;
class TagLink;
class UiPort;

class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  virtual void ShowStatus(std::string_view line) = 0;
  virtual void WriteActionLog(std::string_view key, std::uint16_t tag, std::string_view text) = 0;
  // Relists the serial ports in the port combo (after a device change).
  virtual void FillPortCombo() = 0;
  // Runs a command of the main form as if it had arrived from the window,
  // through the whole dispatch: a pressed button (code 0) or a notification.
  virtual void Dispatch(int id, int code) = 0;
  // The CTD dialog, when one is open and reading continuously, gets its
  // once-a-second "Single" click here; otherwise nothing happens.
  virtual void ClickContinuousCtd() {}

  void Click(int id) { Dispatch(id, 0); }
};

// Raw readings of the six-position accelerometer calibration, by position.
struct AccelerometerReadings {
  std::array<std::uint16_t, 6> x{}, y{}, z{};
};

enum ExtraChannelState : int {
  kExtraChannelStopped = 0,  // the tag does not take part; never polled again
  kExtraChannelReady = 1,    // a reading is waiting; fetched on the next tick
  kExtraChannelPolling = 2,
};

struct MonitorState {
  bool tick_busy = false;
  bool paused = false;
  // Raised by every command of the main window (and by a download); the tick
  // keeps off the line while it is above 0.
  int suspend_count = 0;
  bool ports_changed = true;
  // Set by a successful retrieve, cleared when one starts.
  bool body_retrieved = false;
  // Ticks with a snapshot left before the accelerometer is read.
  int accelerometer_countdown = 6;
  int extra_channel = kExtraChannelPolling;
  // Raw orientation sensor readings of "Set 0°" and "Set 90°".
  std::uint16_t orientation_vertical = 0;
  std::uint16_t orientation_horizontal = 0;
  AccelerometerReadings calibration_readings;
};

// Everything the monitor's commands and tick work on; all owned by the main window.
struct MonitorContext {
  UiPort& ui;
  TagLink& link;
  Connection& connection;
  Clock& clock;
  BodyRecord& body;
  BodyForm& body_form;
  MonitorHost& host;
  MonitorState& state;
};

}  // namespace morvane
