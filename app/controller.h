#pragma once
// The main window's state and the tag link's, and every command of the form.
// One exists while the main window lives; all its work runs on the GUI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/action_log.h"
#include "app/panes.h"
#include "config/body_form.h"
#include "config/body_record.h"
#include "config/ptt_list.h"
#include "config/site_defaults.h"
#include "flash/download_host.h"
#include "flash/flash_downloads.h"
#include "flash/flash_info.h"
#include "instruments/instrument_dialogs.h"
#include "instruments/instrument_host.h"
#include "monitor/monitor_host.h"
#include "link/connection.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "platform/serial/port_discovery.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/ui_port.h"

namespace morvane {

inline constexpr const char* kProgramTitle = "Morvane v213";

// The serial device used when the settings name none.
inline constexpr const char* kDefaultPort = "/dev/ttyUSB0";
inline constexpr int kDefaultBaud = 19200;

struct ControllerOptions {
  std::string log_directory = "../MVlogs";
  std::string ptt_list_file = "./ptt_list.ini";
  std::string phone_list_file = "./phone_list.ini";
  // A port chosen on the command line; it replaces the stored one.
  std::optional<std::string> port;
  // Where the GPS test appends its results.
  std::string gps_results_file = "Morvane_GPS.txt";
  // Where serial devices are looked for; the chosen port is listed too when it
  // is a virtual tag's link outside /dev.
  PortDiscoveryPaths discovery;
  // Opens serial devices; tests may put a stand-in here.
  Connection::Opener opener;
};

class Controller : public LinkUi,
                   public MonitorHost,
                   public InstrumentHost,
                   public DownloadHost {
 public:
  Controller(UiPort& ui, Settings& settings, Clock& clock, ControllerOptions options = {});
  ~Controller() override;
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Runs once from the event loop after the window is shown.
  void Startup();
  void Dispatch(int id, int code) override;
  void Tick();
  // One pass of a pending download; true when it did work.
  bool DownloadStep();
  void DevicesChanged() { state_.ports_changed = true; }

  // LinkUi
  void ShowStatus(std::string_view line) override;
  void ShowTraffic(const std::uint8_t* bytes, std::size_t count, bool sent) override;
  void SetPortStatus(std::string_view text) override;

  // MonitorHost
  void WriteActionLog(std::string_view key, std::uint16_t tag, std::string_view text) override;
  void FillPortCombo() override;
  void ClickContinuousCtd() override;

  // InstrumentHost
  void RaiseSuspend() override { ++state_.suspend_count; }
  void LowerSuspend() override {
    if (state_.suspend_count > 0) --state_.suspend_count;
  }
  bool DownloadRunning() const override { return DownloadPending(); }

  // DownloadHost
  void RaiseSuspendCount() override { RaiseSuspend(); }
  void LowerSuspendCount() override { LowerSuspend(); }
  std::uint16_t BodyNumber() const override;
  bool Cpr() const override { return cpr_; }
  FlashMap LastFlashMap() const override { return flash_.map; }
  FlashMap QueryFlashInfo() override;

  // Read-only views for the window and the tests.
  int suspend_count() const { return state_.suspend_count; }
  std::uint16_t firmware_version() const { return link_.FirmwareVersion(); }
  bool user_disconnected() const { return connection_.user_disconnected(); }
  bool ports_changed() const { return state_.ports_changed; }
  bool monitor_paused() const { return state_.paused; }
  const std::string& port() const { return connection_.port(); }
  int baud() const { return connection_.baud(); }
  const std::string& host_name() const { return log_.HostName(); }
  ActionLog& action_log() { return log_; }
  TagLink& link() { return link_; }
  BodyRecord& body() { return body_; }
  BodyForm& body_form() { return body_form_; }
  const PttList& ptt_list() const { return ptts_; }
  const FlashLayout& flash_layout() const { return flash_; }
  bool body_retrieved() const { return state_.body_retrieved; }
  MonitorState& monitor_state() { return state_; }
  InstrumentDialogs& instruments() { return instruments_; }
  FlashDownloads& downloads() { return downloads_; }
  bool v66() const { return v66_; }
  bool cpr() const { return cpr_; }
  Connection& connection() { return connection_; }
  UiPort& ui() { return ui_; }
  Form& form() { return form_; }

 private:
  class Suspend;
  struct CommandEntry;
  static const CommandEntry kStageOne[];
  static const CommandEntry kStageTwo[];

  bool RunFrom(const CommandEntry* table, int id, int code);
  bool DownloadPending() const;
  FormState CurrentFormState() const;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon);

  // Body commands.
  void OnRetrieve(int id, int code);
  void OnStore(int id, int code);
  void QueryVersion();
  void RefreshFlashInfo();
  void ReadResetCount();
  void WriteBodyLog(const char* event);

  // Handlers of the form's commands.
  void OnMonitorCommand(int id, int code);
  void OnFlashCommand(int id, int code);
  void OnGpsTest(int id, int code);
  void OnCtdTest(int id, int code);
  void OnClearForm(int id, int code);
  void OnConnectButton(int id, int code);
  void OnBaudButton(int id, int code);
  void OnPortChosen(int id, int code);

  UiPort& ui_;
  Form& form_;
  Settings& settings_;
  Clock& clock_;
  ControllerOptions options_;
  ActionLog log_;
  StatusPane status_;
  TrafficPane traffic_;
  SiteDefaults site_;
  PttList ptts_;
  BodyRecord body_;
  // The suspend count, the tick's flags and the calibrations' readings; declared
  // before the form, which raises the count.
  MonitorState state_;
  BodyForm body_form_;
  FlashLayout flash_;
  bool v66_ = false;
  bool cpr_ = false;
  TagLink link_;
  Connection connection_;
  MonitorContext monitor_;
  InstrumentDialogs instruments_;
  FlashDownloads downloads_;
  std::vector<SerialPortEntry> listed_ports_;

  std::string result_text_;
  int timer_id_ = 0;
};

}  // namespace morvane
