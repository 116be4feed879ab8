#pragma once
// What the GPS and CTD dialogs need from the main window that opens them, and
// the parts of the tag link they share with it.

#include <string>
#include <string_view>

namespace morvane {

class Clock;
class Connection;
class TagLink;
class UiPort;

enum class InstrumentDialog { Gps, Ctd };

class InstrumentHost {
 public:
  virtual ~InstrumentHost() = default;
  // The main window's status pane.
  virtual void ShowStatus(std::string_view line) = 0;
  // The main window's suspend count: the monitor tick keeps off the line while
  // it is above 0. Lowering never takes it below 0.
  virtual void RaiseSuspend() = 0;
  virtual void LowerSuspend() = 0;
  // While a flash download runs, the dialogs' buttons do nothing.
  virtual bool DownloadRunning() const = 0;
  // The dialog has closed; another may be opened at once.
  virtual void InstrumentDialogClosed(InstrumentDialog /*which*/) {}
};

struct InstrumentContext {
  UiPort& ui;
  TagLink& link;
  Connection& connection;
  Clock& clock;
  InstrumentHost& host;
};

struct InstrumentOptions {
  // Every GPS snapshot result is appended here as one line; relative to the
  // working folder unless a folder is given.
  std::string gps_results_file = "Morvane_GPS.txt";
};

// The command that closes a dialog, as its window's close box or Escape sends
// it through the dialog's command handler (the Cancel id).
inline constexpr int kCloseDialogCommand = 2;

}  // namespace morvane
