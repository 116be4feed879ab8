// The short commands: list ports, describe the tag, read its body, set its
// clock, watch its live values, erase its memory, convert files.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "cli/body_file.h"
#include "cli/cli_commands.h"
#include "cli/convert_files.h"
#include "cli/interrupt.h"
#include "config/body_log.h"
#include "monitor/monitor_boxes.h"
#include "platform/serial/port_discovery.h"
#include "resources/main_form_ids.h"

namespace morvane {
namespace {

using main_form::kRetrieveButton;
// Main form ids of the set-clock and erase buttons, and of the text boxes that show the used size
// of debug and TDR memory.
constexpr int kSetTimeButton = 1016;
constexpr int kEraseButton = 197;
constexpr int kDebugUsedText = 213;
constexpr int kTdrUsedText = 231;

// The monitor's first tick presses "Retrieve from tag" for a newly connected
// tag, as in the window; the button is pressed again only when that failed,
// so that the logs hold one record of the read.
bool ReadBody(CliSession& session) {
  // Reads the body only if the connection has not already done so.
  if (!session.controller().body_retrieved()) session.Click(kRetrieveButton);
  if (session.controller().body_retrieved()) return true;
  std::fprintf(stderr, "morvane-cli: the tag's body could not be read: %s\n",
               session.LastStatus().c_str());
  return false;
}

void PrintRegion(const char* name, const FlashRegion& region) {
  // A zero size prints 0.0% instead of dividing by zero. Example: 512 used of 2048 prints 25.0%.
  const double percent = region.size ? 100.0 * region.used / region.size : 0.0;
  std::printf("%-8s start 0x%08X  size %10u  used %10u (%.1f%%)\n", name, region.start, region.size,
              region.used, percent);
}

}  // namespace

// Never fails: an empty list only prints a warning, and the exit code stays 0.
int RunPorts(const CliOptions& options) {
  PortDiscoveryPaths paths;
  // A virtual tag's link given with --port is listed too, as the window lists it.
  const std::string& port = options.session.port;
  auto& links = paths.virtual_tag_links;
  // A --port value that does not start with /dev/ and is not already among the virtual links is
  // added once.
  if (port.rfind("/dev/", 0) != 0 && std::find(links.begin(), links.end(), port) == links.end())
    links.push_back(port);
  const std::vector<SerialPortEntry> ports = ListSerialPorts(paths);
  for (const SerialPortEntry& port : ports)
    std::printf("%s\t%s\n", port.path.c_str(), port.label.c_str());
  if (ports.empty()) std::fprintf(stderr, "morvane-cli: no serial ports found\n");
  return 0;
}

// Needs the body read: the version, parameter and description texts are taken from form boxes
// after the retrieve.
int RunInfo(const CliOptions& options) {
  CliSession session(options.session);
  if (!session.Connect() || !ReadBody(session)) return 1;
  Controller& c = session.controller();
  HeadlessForm& form = session.form();
  std::printf("Port:         %s (%d baud)\n", c.port().c_str(), c.baud());
  std::printf("Firmware:     %u\n", unsigned{c.firmware_version()});
  // The label and form control id of each text printed as it stands; the label gets a colon and is
  // padded to 13 columns.
  const std::pair<const char*, int> texts[] = {{"Version", 182},
                                               {"Parameters", 249},
                                               {"Description", 248},
                                               {"Options", 176},
                                               {"Built", 174}};
  for (const auto& [label, id] : texts)
    std::printf("%-13s %s\n", (std::string(label) + ":").c_str(), form.Text(id).c_str());
  std::printf("Body:         %u\n", unsigned{c.BodyNumber()});
  std::printf("Reset count:  %s\n", form.Text(box::kResetCount).c_str());
  const FlashLayout& flash = c.flash_layout();
  // A tag that reports no flash gets one line instead of the three regions.
  if (flash.null_flash) {
    std::printf("Flash:        none reported\n");
  } else {
    PrintRegion("Buffers", flash.map.buffers);
    PrintRegion("TDR", flash.map.tdr);
    PrintRegion("Debug", flash.map.debug);
  }
  return 0;
}

// Formats the body as a 'Retrieved' log record stamped with the PC and tag times the form shows.
// The record goes to stdout or to the output file.
int RunRetrieve(const CliOptions& options) {
  CliSession session(options.session);
  if (!session.Connect() || !ReadBody(session)) return 1;
  Controller& c = session.controller();
  BodyLogContext context;
  context.event = "Retrieved";
  const std::string pc_time = session.form().Text(box::kPcTime);
  const std::string tag_time = session.form().Text(box::kTagTime);
  context.pc_time = pc_time;
  context.tag_time = tag_time;
  context.firmware_version = c.firmware_version();
  std::string record = FormatBodyLog(c.body(), context);
  // Secrets stay masked unless show_secrets is set.
  if (options.show_secrets) record = RevealSecrets(record, c.body());

  // An empty output or '-' means stdout, and the exit code reflects whether the flush succeeded.
  if (options.output.empty() || options.output == "-") {
    std::fputs(record.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // trunc replaces an existing file. Checking the stream after close catches both a failed open
  // and a failed write.
  std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
  file << record;
  file.close();
  if (!file) {
    std::fprintf(stderr, "morvane-cli: cannot write %s\n", options.output.c_str());
    return 1;
  }
  // The confirmation goes to stderr, which keeps stdout for record text.
  std::fprintf(stderr, "Body %u written to %s\n", unsigned{c.BodyNumber()}, options.output.c_str());
  return 0;
}

// Success is judged only by the status starting with 'Clock changed to'; any other status is
// printed as the error.
int RunSetTime(const CliOptions& options) {
  CliSession session(options.session);
  if (!session.Connect()) return 1;
  session.Click(kSetTimeButton);
  if (session.LastStatus().rfind("Clock changed to", 0) != 0) {
    std::fprintf(stderr, "morvane-cli: %s\n", session.LastStatus().c_str());
    return 1;
  }
  // The next tick reads the clock back, as the window's time box shows it.
  session.Tick();
  std::printf("Tag %u: clock set, the tag reads %s (this computer %s)\n",
              unsigned{session.controller().BodyNumber()},
              session.form().Text(box::kTagTime).c_str(),
              session.form().Text(box::kPcTime).c_str());
  return 0;
}

// Prints, once a second, the monitor boxes that hold text as name=value pairs. It stops after
// count lines or on Ctrl-C, and a count of 0 means no limit; the exit code is always 0 once
// connected.
int RunMonitor(const CliOptions& options) {
  CliSession session(options.session);
  if (!session.Connect()) return 1;
  // From here Ctrl-C only sets the flag that the wait below checks, so the loop ends and the
  // session closes normally.
  CatchInterrupt();
  HeadlessForm& form = session.form();
  const std::pair<const char*, int> boxes[] = {
      {"pc", box::kPcTime},           {"tag", box::kTagTime},      {"depth_ad", box::kDepthAd},
      {"depth_m", box::kDepthMetres}, {"temp_ad", box::kTempAd},   {"ohms", box::kOhms},
      {"temp_c", box::kTemperature},  {"wet_dry", box::kWetDry},   {"battery", box::kBattery},
      {"light", box::kLight},         {"extra_ad", box::kExtraAd}, {"extra_c", box::kExtraCelsius},
      {"cond", box::kConductivity},   {"pitch", box::kPitch}};
  // The deadline moves exactly one second per line from the start, so slow ticks do not make the
  // lines drift; a tick longer than a second skips the wait.
  auto next = std::chrono::steady_clock::now();
  for (int line = 0; options.count == 0 || line < options.count; ++line) {
    session.Tick();
    std::string text;
    for (const auto& [name, id] : boxes) {
      const std::string value = form.Text(id);
      // Empty boxes are left out, so a line lists only the readings the tag gave.
      if (value.empty()) continue;
      if (!text.empty()) text += "  ";
      text += std::string(name) + "=" + value;
    }
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    // The loop breaks before waiting, so the last of count lines ends the run at once.
    if (options.count != 0 && line + 1 >= options.count) break;
    next += std::chrono::seconds(1);
    // Sleeping in 20 ms steps lets Ctrl-C end the wait within about 20 ms.
    while (!Interrupted() && std::chrono::steady_clock::now() < next)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Interrupted()) break;
  }
  return 0;
}

// Refuses without --yes before connecting, so the tag is never touched without it.
int RunErase(const CliOptions& options) {
  if (!options.session.assume_yes) {
    std::fprintf(stderr,
                 "morvane-cli: erase wipes the tag's TDR and debug memory; add --yes to do it\n");
    return 1;
  }
  CliSession session(options.session);
  if (!session.Connect()) return 1;
  // The used counts read 0 only once the tag confirmed the erase.
  session.form().SetText(kDebugUsedText, "?");
  session.form().SetText(kTdrUsedText, "?");
  session.Click(kEraseButton);
  // Both boxes must read exactly '0'; anything else counts as a failed erase.
  if (session.form().Text(kTdrUsedText) == "0" && session.form().Text(kDebugUsedText) == "0") {
    std::printf("Tag %u: TDR and debug memory erased\n",
                unsigned{session.controller().BodyNumber()});
    return 0;
  }
  std::fprintf(stderr, "morvane-cli: the erase failed: %s\n", session.LastStatus().c_str());
  return 1;
}

// Converts each file in turn and goes on after a failure. It returns 1 if any failed and 2 when no
// file is given.
int RunConvert(const CliOptions& options) {
  if (options.operands.empty()) {
    std::fprintf(stderr, "morvane-cli: convert needs a FILE\n");
    return 2;
  }
  int failed = 0;
  for (const std::string& file : options.operands) {
    if (!ConvertTdrFileAndReport(file, options.output, options.warnings, options.quiet)) ++failed;
    std::fflush(stdout);
  }
  // A single file's result is left to its own report; the tally appears only for two or more
  // files.
  if (options.operands.size() > 1 && failed > 0)
    std::printf("%d of %zu files failed\n", failed, options.operands.size());
  return failed == 0 ? 0 : 1;
}

}  // namespace morvane
