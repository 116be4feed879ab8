#pragma once
// The instrument dialogs wired as the main window wires them: a headless user
// interface that knows their templates, a tag link and connection on a real
// pseudo-terminal, a clock the test moves, and a host that records what the
// dialogs report and keeps the suspend count.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instruments/instrument_dialogs.h"
#include "link/connection.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "platform/headless_ui.h"
#include "platform/settings.h"
#include "resources/ctd_dialog.h"
#include "resources/gps_dialog.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace morvane::testing {

// The headless interface; it builds the two instrument dialogs from their
// templates itself when the template register does not know them yet.
class InstrumentUi : public HeadlessUi {
 public:
  Form* CreateDialog(int template_id) override {
    ++dialogs_created;
    if (replacement && replacement->id == template_id) {
      own_.push_back(std::make_unique<HeadlessForm>(*replacement));
      return own_.back().get();
    }
    if (refuse_dialogs || FindDialogTemplate(template_id))
      return HeadlessUi::CreateDialog(template_id);
    const DialogTemplate* dialog = template_id == kGpsDialogId   ? &GpsDialogTemplate()
                                   : template_id == kCtdDialogId ? &CtdDialogTemplate()
                                                                 : nullptr;
    if (!dialog) return nullptr;
    own_.push_back(std::make_unique<HeadlessForm>(*dialog));
    return own_.back().get();
  }
  void DestroyDialog(Form* dialog) override {
    ++dialogs_destroyed;
    for (auto it = own_.begin(); it != own_.end(); ++it) {
      if (it->get() == dialog) {
        own_.erase(it);
        return;
      }
    }
    HeadlessUi::DestroyDialog(dialog);
  }
  int MessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                 MessageButtons buttons) override {
    if (while_message_shows) while_message_shows();
    return HeadlessUi::MessageBox(text, caption, icon, buttons);
  }
  int dialogs_created = 0;
  int dialogs_destroyed = 0;
  // Built in place of the template with its id.
  std::optional<DialogTemplate> replacement;
  // Runs while a message box is open, as the event loop runs inside one.
  std::function<void()> while_message_shows;

 private:
  std::vector<std::unique_ptr<HeadlessForm>> own_;
};

class InstrumentFixture : public ::testing::Test, public LinkUi, public InstrumentHost {
 protected:
  static constexpr int kGenerousReadTimeoutMs = 1000;

  InstrumentFixture()
      : link_(*this, clock_),
        // A generous read time-out: a busy machine may be slow to answer, and
        // only replies that end in silence pay for it.
        connection_(settings_, *this, link_, kGenerousReadTimeoutMs),
        dialogs_(std::make_unique<InstrumentDialogs>(
            InstrumentContext{ui_, link_, connection_, clock_, *this},
            InstrumentOptions{dir_ / "Morvane_GPS.txt"})) {}

  // Opens the port as the Connect button does; the firmware as the monitor learnt it.
  void Connect(const std::string& device, std::uint16_t firmware = 213) {
    connection_.SetStored(device, 57600);
    ASSERT_TRUE(connection_.UserConnect()) << device;
    link_.SetFirmwareVersion(firmware);
    status_.clear();
  }

  HeadlessForm& Gps() { return static_cast<HeadlessForm&>(dialogs_->gps()->form()); }
  HeadlessForm& Ctd() { return static_cast<HeadlessForm&>(dialogs_->ctd()->form()); }
  std::string GpsResults() { return ReadFile(dir_ / "Morvane_GPS.txt"); }

  bool SawStatus(const std::string& line) const {
    for (const auto& s : status_)
      if (s == line) return true;
    return false;
  }
  std::string LastStatus() const { return status_.empty() ? "" : status_.back(); }

  // LinkUi
  void ShowStatus(std::string_view line) override { status_.emplace_back(line); }
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}

  // InstrumentHost
  void RaiseSuspend() override { ++suspend_count_; }
  void LowerSuspend() override {
    if (suspend_count_ > 0) --suspend_count_;
  }
  bool DownloadRunning() const override { return download_running_; }
  void InstrumentDialogClosed(InstrumentDialog which) override { closed_.push_back(which); }

  TempDir dir_;
  InstrumentUi ui_;
  FakeClock clock_;
  MemorySettings settings_;
  TagLink link_;
  Connection connection_;
  std::vector<std::string> status_;
  int suspend_count_ = 0;
  bool download_running_ = false;
  std::vector<InstrumentDialog> closed_;
  std::unique_ptr<InstrumentDialogs> dialogs_;
};

}  // namespace morvane::testing
