#pragma once
// The program's own core run without a window: a Controller on a console
// user interface, driven through the main form's controls as a user would
// drive them, so that every command writes the records the window writes.

#include <memory>
#include <string>

#include "app/shell.h"
#include "cli/console_ui.h"
#include "platform/clock.h"
#include "platform/settings.h"

namespace morvane {

struct SessionOptions {
  std::string port = "/tmp/morvane-tag";
  int baud = 19200;
  std::string log_directory = "../MVlogs";
  std::string ptt_list_file = "./ptt_list.ini";
  bool assume_yes = false;
  std::string save_path;  // what a save dialog answers; its suggestion when empty
};

class CliSession {
 public:
  explicit CliSession(const SessionOptions& options);
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Presses Connect and lets one monitor tick learn the tag's firmware and
  // read its body. False, with the reason printed, when no tag answered.
  bool Connect();

  // Presses a control of the main form and runs what it posted.
  void Click(int id);
  // Runs one monitor tick, as the window's timer does once a second.
  void Tick();

  Controller& controller() { return *shell_.controller(); }
  ConsoleUi& ui() { return ui_; }
  HeadlessForm& form() { return ui_.MainForm(); }
  // The last line of the status pane.
  std::string LastStatus();
  // The status pane's whole text, and the lines added since it was `before`.
  std::string StatusText();
  std::string StatusSince(const std::string& before);

 private:
  ConsoleUi ui_;
  MemorySettings settings_;
  ControllerOptions controller_options_;
  AppShell shell_;
  SessionOptions options_;
};

}  // namespace morvane
