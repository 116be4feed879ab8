// Every command of the main form goes through Dispatch: form reactions first,
// which run even during a download, then the tag and file commands, which wait.

#include "app/controller.h"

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

namespace {
constexpr int kAnyCode = -1;
constexpr int kFocusOrValue = -2;  // kKillFocus or kValueSet
}  // namespace

struct Controller::CommandEntry {
  int id;
  int code;
  void (Controller::*run)(int id, int code);
  std::uint16_t min_firmware = 0;
};

// Form reactions.
const Controller::CommandEntry Controller::kStageOne[] = {
    {289, kClicked, &Controller::NotYetAvailable},        // provider preset "V"
    {290, kClicked, &Controller::NotYetAvailable},        // provider preset "O"
    {199, kClicked, &Controller::NotYetAvailable},        // Null settings
    {320, kAnyCode, &Controller::OnCcToggled},            // C.C.
    {114, kTextEdited, &Controller::NotYetAvailable},     // pressure inputs
    {116, kTextEdited, &Controller::NotYetAvailable},
    {406, kTextEdited, &Controller::NotYetAvailable},
    {151, kTextEdited, &Controller::NotYetAvailable},     // reference readings
    {152, kTextEdited, &Controller::NotYetAvailable},
    {153, kTextEdited, &Controller::NotYetAvailable},
    {158, kTextEdited, &Controller::NotYetAvailable},     // thermistor resistances
    {159, kTextEdited, &Controller::NotYetAvailable},
    {161, kTextEdited, &Controller::NotYetAvailable},
    {309, kTextEdited, &Controller::NotYetAvailable},     // extra reference readings
    {310, kTextEdited, &Controller::NotYetAvailable},
    {311, kTextEdited, &Controller::NotYetAvailable},
    {314, kTextEdited, &Controller::NotYetAvailable},     // extra thermistor resistances
    {315, kTextEdited, &Controller::NotYetAvailable},
    {317, kTextEdited, &Controller::NotYetAvailable},
    {1053, kFocusOrValue, &Controller::NotYetAvailable},  // PTT 1 number
    {111, kFocusOrValue, &Controller::NotYetAvailable},   // PTT 2 number
    {374, kClicked, &Controller::NotYetAvailable, 209},   // accelerometer calibration
    {0, 0, nullptr},
};

// Tag and file commands.
const Controller::CommandEntry Controller::kStageTwo[] = {
    {1051, kClicked, &Controller::NotYetAvailable},  // Retrieve from tag
    {1050, kClicked, &Controller::NotYetAvailable},  // Save to tag
    {125, kClicked, &Controller::OnClearForm},
    {235, kClicked, &Controller::OnConnectButton},
    {415, kClicked, &Controller::OnBaudButton},
    {416, kClicked, &Controller::OnBaudButton},
    {342, kSelChange, &Controller::OnPortChosen},
    {181, kClicked, &Controller::OnPause},
    {136, kClicked, &Controller::NotYetAvailable},  // thermistor tests
    {332, kClicked, &Controller::NotYetAvailable},
    {130, kClicked, &Controller::NotYetAvailable},
    {303, kClicked, &Controller::NotYetAvailable},  // extra thermistor tests
    {306, kClicked, &Controller::NotYetAvailable},
    {307, kClicked, &Controller::NotYetAvailable},
    {1016, kClicked, &Controller::NotYetAvailable},  // Set time
    {372, kClicked, &Controller::NotYetAvailable},   // Set 0°
    {171, kClicked, &Controller::NotYetAvailable},   // Set 90°
    {329, kClicked, &Controller::NotYetAvailable},   // battery calibration
    {353, kClicked, &Controller::NotYetAvailable},   // RN42
    {404, kClicked, &Controller::NotYetAvailable},   // save buffers
    {414, kClicked, &Controller::NotYetAvailable},   // save debug text
    {433, kClicked, &Controller::NotYetAvailable},   // save TDR data
    {301, kClicked, &Controller::NotYetAvailable},   // Dump All
    {197, kClicked, &Controller::NotYetAvailable},   // erase
    {137, kClicked, &Controller::NotYetAvailable},   // GPS test
    {278, kClicked, &Controller::NotYetAvailable},   // CTD test
    {0, 0, nullptr},
};

bool Controller::RunFrom(const CommandEntry* table, int id, int code) {
  for (const CommandEntry* e = table; e->run; ++e) {
    if (e->id != id) continue;
    bool matches = e->code == kAnyCode || e->code == code ||
                   (e->code == kFocusOrValue && (code == kKillFocus || code == kValueSet));
    if (matches && link_.FirmwareVersion() >= e->min_firmware) (this->*e->run)(id, code);
    return true;
  }
  return false;
}

void Controller::Dispatch(int id, int code) {
  Suspend suspend(suspend_count_);
  if (code == kClicked || code == kKillFocus || code == kValueSet) {
    if (id == 108) ClearForm();
    RecalcDerived();
  }
  if (RunFrom(kStageOne, id, code)) return;
  if (DownloadPending()) return;
  RunFrom(kStageTwo, id, code);
  ui_.WakeIdle();
}

void Controller::NotYetAvailable(int, int) {}

void Controller::OnPause(int, int) {
  monitor_paused_ = !monitor_paused_;
  form_.SetText(181, monitor_paused_ ? "Restart" : "Pause");
  ShowStatus(monitor_paused_ ? "Monitoring paused" : "Monitoring restarted");
}

void Controller::OnClearForm(int, int) {
  form_.SetText(108, "");
  ClearForm();
  body_retrieved_ = false;
}

void Controller::OnCcToggled(int, int) {
  SetGainLayout(form_.Checked(320));
  RecalcDerived();
}

void Controller::OnConnectButton(int, int) {
  if (!connection_.user_disconnected()) {
    connection_.UserDisconnect();
    form_.SetText(235, "Connect");
    Dispatch(125, kClicked);
  } else {
    // The caption changes even when the port did not open: the next
    // EnsureConnected tries again.
    connection_.UserConnect();
    form_.SetText(235, "Disconnect");
  }
}

void Controller::OnBaudButton(int id, int) {
  const int baud = id == 415 ? 19200 : 57600;
  connection_.ConnectPort(connection_.port(), baud);
  SetGainLayout(baud == 57600);
  log_.Write("ACTION", BodyNumber(), baud == 19200 ? "19200 baud" : "57600 baud");
}

void Controller::OnPortChosen(int, int) {
  const int index = form_.ComboSelection(342);
  if (index < 0 || index >= static_cast<int>(listed_ports_.size())) return;
  const std::string& path = listed_ports_[static_cast<std::size_t>(index)].path;
  if (!path.empty()) connection_.ConnectPort(path, connection_.baud());
}

}  // namespace morvane
