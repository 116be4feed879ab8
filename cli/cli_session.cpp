/*
 * Runs the program's controller without a window. The constructor gives the shell a factory that
 * builds a Controller on the console UI, the in-memory settings and the system clock. It then
 * writes the chosen port and baud into those settings, initialises the shell and runs what was
 * posted. After that, commands act only through Click and Tick. Each of these runs the posted
 * callbacks before returning, so the caller sees the state that results. Results are read back
 * from the form's status pane.
 */
#include "cli/cli_session.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "monitor/monitor_boxes.h"
#include "resources/main_form_ids.h"

namespace morvane {
namespace {

using main_form::kStatusPane;
// Connect ticks at most this many times, with a one-second pause before each tick after the first.
constexpr int kConnectTicks = 3;

ControllerOptions MakeControllerOptions(const SessionOptions& options) {
  ControllerOptions controller;
  controller.log_directory = options.log_directory;
  controller.port = options.port;
  controller.ptt_list_file = options.ptt_list_file;
  return controller;
}

}  // namespace

// Members are built in declaration order. The factory reads ui_, settings_ and
// controller_options_, all of which are declared before shell_.
CliSession::CliSession(const SessionOptions& options)
    : controller_options_(MakeControllerOptions(options)),
      shell_(ui_,
             [this] {
               return std::make_unique<Controller>(ui_, settings_, SystemClock(),
                                                   controller_options_);
             }),
      options_(options) {
  // Set before Init, so any question raised while the shell starts is answered from the flags.
  ui_.assume_yes = options.assume_yes;
  ui_.save_path = options.save_path;
  // The command line's choice, never the window's stored one.
  settings_.WriteText("ComportIn", options.port);
  settings_.WriteNumber("Baudrate", static_cast<std::uint32_t>(options.baud));
  // Runs after the settings are written, so initialisation finds the command line's port and baud.
  shell_.Init();
  ui_.RunPosted();
}

CliSession::~CliSession() {
  shell_.Close();
  // Runs what Close posted while the members still exist.
  ui_.RunPosted();
}

bool CliSession::Connect() {
  // Returns false here without printing anything.
  if (!shell_.controller()) return false;
  Click(box::kConnectButton);
  Controller& c = controller();
  // As in the window, a tick that did not hear the tag (still finishing a
  // reply to a program that went away, say) is followed by another a second later.
  for (int tick = 0; tick < kConnectTicks; ++tick) {
    if (tick > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    Tick();
    // Stops early once the port is open, the firmware version is known and the body has been read.
    if (c.connection().is_open() && c.firmware_version() != 0 && c.body_retrieved()) break;
  }
  // A body still unread after the last tick is not a failure; only a closed port or a firmware
  // version of 0 is.
  if (!c.connection().is_open() || c.firmware_version() == 0) {
    std::fprintf(stderr, "morvane-cli: no tag answered on %s at %d baud\n", options_.port.c_str(),
                 options_.baud);
    return false;
  }
  return true;
}

void CliSession::Click(int id) {
  form().Click(id);
  ui_.RunPosted();
}

void CliSession::Tick() {
  ui_.FireTimers();
  ui_.RunPosted();
}

std::string CliSession::LastStatus() {
  std::string text = form().Text(kStatusPane);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // Example: "a\nb\n\n" loses its trailing newlines to become "a\nb", and "b" is returned. Text
  // without a newline is returned whole.
  const auto newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

std::string CliSession::StatusText() {
  return form().Text(kStatusPane);
}

std::string CliSession::StatusSince(const std::string& before) {
  const std::string now = StatusText();
  // The pane scrolls: the old text's tail is where the new lines begin.
  for (std::size_t start = 0; start <= before.size();) {
    const std::string_view tail = std::string_view(before).substr(start);
    if (std::string_view(now).substr(0, tail.size()) == tail) {
      std::string added = now.substr(tail.size());
      for (char& c : added)
        if (c == '\n') c = ' ';
      while (!added.empty() && added.back() == ' ') added.pop_back();
      return added;
    }
    const std::size_t newline = before.find('\n', start);
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  // No tail matched, as when the pane was cleared: the whole text is returned with its newlines
  // kept.
  return now;
}

}  // namespace morvane
