#pragma once
// The monitor wired as the main window wires it: a headless main form, a
// body and its form bindings, a tag link and connection on a real
// pseudo-terminal, and a host that records what the monitor reports and runs
// the commands it dispatches the way the window's dispatcher does.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/body_form.h"
#include "config/body_record.h"
#include "config/ptt_list.h"
#include "config/site_defaults.h"
#include "link/connection.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "monitor/monitor_commands.h"
#include "monitor/monitor_host.h"
#include "monitor/monitor_tick.h"
#include "platform/headless_ui.h"
#include "platform/settings.h"
#include "resources/battery_dialog.h"
#include "tests/support/fake_clock.h"

namespace morvane::testing {

// The headless interface, with the battery dialog known to it.
class MonitorUi : public HeadlessUi {
 public:
  int RunModal(int template_id, const std::function<void(Form&)>& init,
               const CommandHandler& handler) override {
    if (template_id != kBatteryDialogId) return HeadlessUi::RunModal(template_id, init, handler);
    ++modal_runs;
    HeadlessForm form(BatteryDialogTemplate());
    form.SetCommandHandler(handler);
    if (init) init(form);
    if (modal_script) modal_script(form);
    return modal_answer;
  }
  int modal_runs = 0;
};

struct ActionRecord {
  std::string key;
  std::uint16_t tag;
  std::string text;
};

class MonitorFixture : public ::testing::Test, public LinkUi, public MonitorHost {
 protected:
  MonitorFixture()
      : link_(*this, clock_),
        connection_(settings_, *this, link_),
        body_form_(ui_.Main(), body_, ptts_, defaults_, state_.suspend_count),
        context_{ui_, link_, connection_, clock_, body_, body_form_, *this, state_} {
    ui_.Main().SetCommandHandler([this](int id, int code) { Dispatch(id, code); });
  }

  // Opens the port as the Connect button does.
  void Connect(const std::string& device, std::uint16_t firmware) {
    connection_.SetStored(device, 57600);
    ASSERT_TRUE(connection_.UserConnect()) << device;
    link_.SetFirmwareVersion(firmware);
  }

  void Tick() { RunMonitorTick(context_); }
  HeadlessForm& form() { return ui_.MainForm(); }
  std::string Text(int id) { return ui_.MainForm().Text(id); }

  bool SawStatus(const std::string& line) const {
    for (const auto& s : status_)
      if (s == line) return true;
    return false;
  }
  int Dispatched(int id, int code = kClicked) const {
    int n = 0;
    for (const auto& [i, c] : dispatched_) n += (i == id && c == code);
    return n;
  }

  // LinkUi
  void ShowStatus(std::string_view line) override { status_.emplace_back(line); }
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}

  // MonitorHost
  void WriteActionLog(std::string_view key, std::uint16_t tag, std::string_view text) override {
    actions_.push_back({std::string(key), tag, std::string(text)});
  }
  void FillPortCombo() override { ++port_refills_; }
  void ClickContinuousCtd() override { ++ctd_clicks_; }
  // As the window's dispatcher: the suspend count is raised, derived values
  // are brought up to date, the form reacts, then the command runs.
  void Dispatch(int id, int code) override {
    dispatched_.emplace_back(id, code);
    ++state_.suspend_count;
    body_form_.BeforeCommand(id, code, FormState{link_.FirmwareVersion(), 57600});
    if (!body_form_.HandleCommand(id, code, FormState{link_.FirmwareVersion(), 57600})) {
      if (auto it = commands_.find(id); it != commands_.end() && code == kClicked)
        it->second();
      else
        RunMonitorCommand(context_, id, code);
    }
    if (state_.suspend_count > 0) --state_.suspend_count;
  }

  // Window commands outside the monitor, played by the test.
  std::map<int, std::function<void()>> commands_;

  MonitorUi ui_;
  FakeClock clock_;
  MemorySettings settings_;
  TagLink link_;
  Connection connection_;
  BodyRecord body_;
  PttList ptts_;
  SiteDefaults defaults_;
  MonitorState state_;
  BodyForm body_form_;
  MonitorContext context_;

  std::vector<std::string> status_;
  std::vector<ActionRecord> actions_;
  std::vector<std::pair<int, int>> dispatched_;
  int port_refills_ = 0;
  int ctd_clicks_ = 0;
};

}  // namespace morvane::testing
