#pragma once
// `GPSDialog`: the GPS snapshot test. Once a second its own timer runs one step
// of the test machine: switch the GPS on, ask for a snapshot, wait for the tag
// to process it, show the result and append it to the results file, switch the
// GPS off (or start the next snapshot when "Continuous" is ticked). While the
// dialog exists it holds the main window's suspend count raised by one, so the
// monitor tick stays off the line.

#include <cstdint>
#include <cstdio>
#include <string>

#include "instruments/instrument_host.h"

namespace morvane {

class Form;

class GpsDialog {
 public:
  enum State : int {
    kIdle = 0,
    kSwitchingOff = 1,
    kSwitchingOn = 2,
    kRequestingSnapshot = 3,
    kWaitingForResult = 4,
  };

  // Fills the form, raises the suspend count, starts the timer and opens the
  // results file for appending (without it results are shown but not logged).
  GpsDialog(InstrumentContext context, Form& form, const std::string& results_file);
  // Releases the timer and the file if Close has not; sends nothing.
  ~GpsDialog();
  GpsDialog(const GpsDialog&) = delete;
  GpsDialog& operator=(const GpsDialog&) = delete;

  // One step of the test machine (the timer's tick).
  void Step();
  // A command of the dialog's controls; only "Grab" does anything.
  void Command(int id, int code);
  // Closes the results file, stops the timer, switches the GPS off and lowers
  // the suspend count. Runs once.
  void Close();

  int state() const { return state_; }
  Form& form() { return form_; }
  bool logging() const { return results_ != nullptr; }

 private:
  void SwitchGps(std::uint8_t command);
  void RequestSnapshot();
  void AskForResult();
  void ShowResult(long elapsed);
  void SetStatus(const std::string& text);
  long ElapsedSeconds() const;

  InstrumentContext c_;
  Form& form_;
  int state_ = kIdle;
  int timer_ = 0;
  std::FILE* results_ = nullptr;
  std::uint64_t snapshot_start_ms_ = 0;
  bool closed_ = false;
};

}  // namespace morvane
