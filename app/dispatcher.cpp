// Every command of the main form goes through Dispatch: form reactions first,
// which run even during a download, then the tag and file commands, which wait.

#include "app/controller.h"
#include "monitor/monitor_commands.h"
#include "resources/main_form_ids.h"

namespace morvane {

// Raised for the length of a command so that the monitor tick stays off the line.
class Controller::Suspend {
 public:
  explicit Suspend(int& count) : count_(count) { ++count_; }
  ~Suspend() {
    if (count_ > 0) --count_;
  }
  Suspend(const Suspend&) = delete;
  Suspend& operator=(const Suspend&) = delete;

 private:
  int& count_;
};

struct Controller::CommandEntry {
  int id;
  int code;
  void (Controller::*run)(int id, int code);
  std::uint16_t min_firmware = 0;
};

// Form reactions the configuration layer does not handle itself.
const Controller::CommandEntry Controller::kStageOne[] = {
    {374, kClicked, &Controller::OnMonitorCommand, 209},  // accelerometer calibration
    {0, 0, nullptr},
};

// Tag and file commands.
const Controller::CommandEntry Controller::kStageTwo[] = {
    {1051, kClicked, &Controller::OnRetrieve},
    {1050, kClicked, &Controller::OnStore},
    {125, kClicked, &Controller::OnClearForm},
    {235, kClicked, &Controller::OnConnectButton},
    {415, kClicked, &Controller::OnBaudButton},
    {416, kClicked, &Controller::OnBaudButton},
    {342, kSelChange, &Controller::OnPortChosen},
    {181, kClicked, &Controller::OnMonitorCommand},
    {136, kClicked, &Controller::OnMonitorCommand},
    {332, kClicked, &Controller::OnMonitorCommand},
    {130, kClicked, &Controller::OnMonitorCommand},
    {303, kClicked, &Controller::OnMonitorCommand},
    {306, kClicked, &Controller::OnMonitorCommand},
    {307, kClicked, &Controller::OnMonitorCommand},
    {1016, kClicked, &Controller::OnMonitorCommand},
    {372, kClicked, &Controller::OnMonitorCommand},
    {171, kClicked, &Controller::OnMonitorCommand},
    {329, kClicked, &Controller::OnMonitorCommand},
    {353, kClicked, &Controller::OnMonitorCommand},
    {404, kClicked, &Controller::OnFlashCommand},  // save buffers
    {414, kClicked, &Controller::OnFlashCommand},  // save debug text
    {433, kClicked, &Controller::OnFlashCommand},  // save TDR data
    {301, kClicked, &Controller::OnFlashCommand},  // Dump All
    {197, kClicked, &Controller::OnFlashCommand},  // erase
    {137, kClicked, &Controller::OnGpsTest},
    {278, kClicked, &Controller::OnCtdTest},
    {0, 0, nullptr},
};

bool Controller::RunFrom(const CommandEntry* table, int id, int code) {
  for (const CommandEntry* e = table; e->run; ++e) {
    if (e->id != id) continue;
    if (e->code == code && link_.FirmwareVersion() >= e->min_firmware) (this->*e->run)(id, code);
    return true;
  }
  return false;
}

void Controller::Dispatch(int id, int code) {
  Suspend suspend(state_.suspend_count);
  body_form_.BeforeCommand(id, code, CurrentFormState());
  if (body_form_.HandleCommand(id, code, CurrentFormState())) return;
  if (RunFrom(kStageOne, id, code)) return;
  if (DownloadPending()) return;
  RunFrom(kStageTwo, id, code);
  ui_.WakeIdle();
}

void Controller::OnFlashCommand(int id, int) { downloads_.RunCommand(id); }

void Controller::OnGpsTest(int, int) { instruments_.OpenGps(); }

void Controller::OnCtdTest(int, int) { instruments_.OpenCtd(); }

// Pause, the sensor tests and calibrations, the clock and the Bluetooth module.
void Controller::OnMonitorCommand(int id, int code) { RunMonitorCommand(monitor_, id, code); }

void Controller::OnClearForm(int, int) {
  form_.SetText(108, "");
  body_form_.ClearForm(static_cast<std::uint32_t>(connection_.baud()));
  state_.body_retrieved = false;
}

void Controller::OnConnectButton(int, int) {
  if (!connection_.user_disconnected()) {
    connection_.UserDisconnect();
    form_.SetText(main_form::kConnectButton, "Connect");
    Dispatch(main_form::kClearFormButton, kClicked);
  } else {
    // The caption changes even when the port did not open: the next
    // EnsureConnected tries again.
    connection_.UserConnect();
    form_.SetText(main_form::kConnectButton, "Disconnect");
  }
}

void Controller::OnBaudButton(int id, int) {
  const int baud = id == 415 ? 19200 : 57600;
  connection_.ConnectPort(connection_.port(), baud);
  body_form_.SetGainLayout(baud == 57600);
  log_.Write("ACTION", BodyNumber(), baud == 19200 ? "19200 baud" : "57600 baud");
}

void Controller::OnPortChosen(int, int) {
  const int index = form_.ComboSelection(342);
  if (index < 0 || index >= static_cast<int>(listed_ports_.size())) return;
  const std::string& path = listed_ports_[static_cast<std::size_t>(index)].path;
  if (!path.empty()) connection_.ConnectPort(path, connection_.baud());
}

}  // namespace morvane
