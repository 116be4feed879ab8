/*
 * Builds the main window's controller, which ties the log, form, tag link, connection, monitor,
 * instrument dialogs and flash downloads over one shared MonitorState. The constructor loads the
 * PTT lists, sets the controls' starting states, and takes the port and baud from settings. It
 * then posts Startup to the event loop and starts a one-second tick. The other methods pass link
 * output to the status and traffic panes, forward host calls to the log, monitor and downloads,
 * and fill the serial-port combo.
 */
#include "app/controller.h"

#include "monitor/monitor_tick.h"

#include <algorithm>
#include <cstdio>
#include "resources/main_form_ids.h"

namespace morvane {

// Control ids the shell itself uses.
namespace {
using namespace main_form;
constexpr int kNoTransmissions = 326;
constexpr int kBtSet = 270;
constexpr int kFlashButtons[] = {414, 197, 404, 433};
}  // namespace

// Members are built in declaration order, not the order of this list. log_ reads options_ after it
// has been moved in, and body_form_ binds state_'s suspend count; both of those are declared
// earlier.
Controller::Controller(UiPort& ui, Settings& settings, Clock& clock, ControllerOptions options)
    : ui_(ui),
      form_(ui.Main()),
      settings_(settings),
      clock_(clock),
      options_(std::move(options)),
      log_(ui, clock, options_.log_directory),
      site_(LoadSiteDefaults(settings)),
      body_form_(form_, body_, ptts_, site_, state_.suspend_count),
      link_(*this, clock),
      connection_(settings, *this, link_, Connection::kReadTimeoutMs, options_.opener),
      monitor_{ui, link_, connection_, clock, body_, body_form_, *this, state_},
      instruments_({ui, link_, connection_, clock, *this},
                   InstrumentOptions{options_.gps_results_file}),
      downloads_(ui, link_, connection_, clock, *this) {
  // The form's controls are bound by id; text boxes hold no more than their field.
  body_form_.ApplyTextLimits();
  // The body number is read when each record is written, not when the callback is set.
  body_form_.SetActionLog([this](const std::string& text) { log_.Write("ACTION", BodyNumber(), text); });
  // Both files load into the same list, the phone list after the PTT list.
  LoadPttList(ptts_, options_.ptt_list_file);
  LoadPttList(ptts_, options_.phone_list_file);

  char text[16];
  // %hu fits any 16-bit version in 16 characters.
  std::snprintf(text, sizeof text, "%hu", link_.FirmwareVersion());
  form_.SetText(kFirmwareVersion, text);
  form_.SetFocus(kBodyBox);

  form_.SetChecked(kNoTransmissions, true);
  form_.SetChecked(kBtSet, false);
  for (int id : kFlashButtons) form_.SetEnabled(id, false);

  state_.paused = false;
  state_.ports_changed = true;
  form_.SetText(kConnectButton, "Connect");
  form_.SetText(kPortStatus, "-- not connected --");
  state_.orientation_vertical = state_.orientation_horizontal = 0;

  // A stored value wins, and a missing one is written back as the default. An empty stored port
  // counts as missing. With nothing stored and no port option, the result is 19200 on
  // /dev/ttyUSB0, and both are saved.
  int baud = kDefaultBaud;
  if (auto stored = settings_.ReadNumber("Baudrate")) {
    baud = static_cast<int>(*stored);
  } else {
    settings_.WriteNumber("Baudrate", static_cast<std::uint32_t>(baud));
  }
  std::string port = kDefaultPort;
  if (auto stored = settings_.ReadText("ComportIn"); stored && !stored->empty()) {
    port = *stored;
  } else {
    settings_.WriteText("ComportIn", port);
  }
  // A port from the command line replaces the stored one and is saved as well.
  if (options_.port && *options_.port != port) {
    port = *options_.port;
    settings_.WriteText("ComportIn", port);
  }
  connection_.SetStored(port, baud);
  state_.ports_changed = true;

  // Startup runs from the event loop after the constructor has returned.
  ui_.Post([this] { Startup(); });

  // Any baud other than 19200 selects the other gain layout.
  body_form_.SetGainLayout(baud != 19200);
  state_.body_retrieved = false;

  // The id is kept so the destructor can stop the one-second tick.
  timer_id_ = ui_.StartTimer(1000, [this] { Tick(); });
  state_.suspend_count = 0;
}

Controller::~Controller() {
  // The timer is killed first so no tick reaches members that are being destroyed; an id of 0
  // means none was started.
  if (timer_id_ != 0) ui_.KillTimer(timer_id_);
  // The GPS is switched off and the CTD put to sleep rather than left running.
  instruments_.CloseAll();
}

void Controller::Startup() {
  // The host name is set before the first record, so START already names the host.
  log_.SetHostName(HostName());
  log_.Write("START", 0, std::string(kProgramTitle) + " starting");
  // The click records the baud rate and writes its own record; no port opens
  // because the link starts switched off.
  form_.Click(connection_.baud() == 19200 ? kBaud19200 : kBaud57600);
}

void Controller::ShowStatus(std::string_view line) {
  form_.SetText(kStatusPane, status_.Add(line));
}

void Controller::ShowTraffic(const std::uint8_t* bytes, std::size_t count, bool sent) {
  form_.SetText(kTrafficPane, traffic_.Record(bytes, count, sent));
}

void Controller::SetPortStatus(std::string_view text) {
  form_.SetText(kPortStatus, std::string(text));
}

std::uint16_t Controller::BodyNumber() const { return body_.GetU16(body::body_number); }

// The form's view of the tag: its firmware version and the connection's baud.
FormState Controller::CurrentFormState() const {
  return {link_.FirmwareVersion(), static_cast<std::uint32_t>(connection_.baud())};
}

void Controller::ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
  ui_.MessageBox(text, caption, icon);
}

void Controller::Tick() { RunMonitorTick(monitor_); }

void Controller::ClickContinuousCtd() { instruments_.ClickContinuousCtd(); }

void Controller::WriteActionLog(std::string_view key, std::uint16_t tag, std::string_view text) {
  log_.Write(key, tag, text);
}

void Controller::FillPortCombo() {
  constexpr int kPortCombo = 342;
  ShowStatus("Detecting serial ports...");
  form_.ComboClear(kPortCombo);

  PortDiscoveryPaths paths = options_.discovery;
  const std::string& current = connection_.port();
  auto& links = paths.virtual_tag_links;
  // rfind from position 0 tests for a /dev/ prefix. A current port outside /dev is added to the
  // virtual links unless it is already there, so the combo can still list it.
  if (current.rfind("/dev/", 0) != 0 && std::find(links.begin(), links.end(), current) == links.end())
    links.push_back(current);
  listed_ports_ = ListSerialPorts(paths);

  int chosen = 0;
  for (std::size_t i = 0; i < listed_ports_.size(); ++i) {
    form_.ComboAdd(kPortCombo, listed_ports_[i].label);
    // The last entry whose path equals the current port is selected. If none matches, the first
    // entry is selected; with no entries, -1 clears the selection.
    if (listed_ports_[i].path == current) chosen = static_cast<int>(i);
  }
  form_.ComboSelect(kPortCombo, listed_ports_.empty() ? -1 : chosen);

  char text[40];
  std::snprintf(text, sizeof text, "Found %d serial ports", static_cast<int>(listed_ports_.size()));
  ShowStatus(text);
}

bool Controller::DownloadStep() { return downloads_.DownloadStep(); }

bool Controller::DownloadPending() const { return downloads_.Pending(); }

}  // namespace morvane
