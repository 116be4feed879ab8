#pragma once
// The main window, headless, connected to a virtual tag on a real
// pseudo-terminal: what a technician has after plugging a tag in and pressing
// Connect.

#include <memory>
#include <string>

#include "app/shell.h"
#include "platform/headless_ui.h"
#include "sim/virtual_tag.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {

class TagSession {
 public:
  // `tag` is started unpaced on a link in a temporary folder; logs and lists
  // live there too.
  explicit TagSession(sim::VirtualTagOptions tag = {}) {
    options.log_directory = dir / "MVlogs";
    options.ptt_list_file = dir / "ptt_list.ini";
    options.phone_list_file = dir / "phone_list.ini";
    options.gps_results_file = dir / "Morvane_GPS.txt";
    options.discovery.virtual_tag_links.clear();
    tag.baud = 0;
    tag.link_path = dir / "tag";
    tag_options = std::move(tag);
  }

  // Starts the tag and the window, and presses Connect.
  bool Start(std::string* error = nullptr) {
    tag = std::make_unique<sim::VirtualTag>(tag_options);
    if (!tag->Start(error)) return false;
    settings.values["ComportIn"] = tag->port_path();
    shell = std::make_unique<AppShell>(ui, [this] {
      return std::make_unique<Controller>(ui, settings, SystemClock(), options);
    });
    if (!shell->Init()) return false;
    ui.RunPosted();
    form().Click(235);
    return true;
  }

  Controller& controller() { return *shell->controller(); }
  HeadlessForm& form() { return ui.MainForm(); }
  std::string Status() { return form().Text(1000); }
  std::string GlobalLog() { return ReadFile(options.log_directory + "/Morvane.log"); }
  std::string TagLog(unsigned body) {
    return ReadFile(options.log_directory + "/" + std::to_string(body) + ".log");
  }

  TempDir dir;
  HeadlessUi ui;
  MemorySettings settings;
  ControllerOptions options;
  sim::VirtualTagOptions tag_options;
  std::unique_ptr<sim::VirtualTag> tag;
  std::unique_ptr<AppShell> shell;
};

}  // namespace morvane::testing
