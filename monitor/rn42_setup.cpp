/*
 * Reconfigures the RN42 Bluetooth module in front of the tag using the module's own text commands:
 * command mode, serial rate, then reboot. Each step waits, writes its text unframed and checks
 * only the start of the answer against the expected word. The pause button is clicked first and
 * the connect button last, and each step's result is shown on the status line.
 */
#include <array>
#include <cstring>
#include <string>

#include "link/tag_link.h"
#include "monitor/monitor_boxes.h"
#include "monitor/tag_settings.h"
#include "platform/format_text.h"
#include "platform/clock.h"

namespace morvane {
namespace {

constexpr int kIdleReads = 10;

// One command of the module's own command set, and the start of its answer.
struct Rn42Step {
  const char* command;
  unsigned wait_before_ms;
  std::size_t answer_length;
  const char* expected;
};

// The order matters: the rate change needs command mode, and the reboot applies the new rate.
const Rn42Step kSteps[] = {
    {"$$$", 1200, 5, "CMD"},       // command mode
    {"SU,19\n", 100, 5, "AOK"},    // serial rate 19200 baud
    {"R,1\n", 1200, 8, "Reboot"},  // reboot with the new rate
};

bool RunStep(MonitorContext& c, const Rn42Step& step) {
  c.clock.SleepMs(step.wait_before_ms);
  c.link.WriteRaw(reinterpret_cast<const std::uint8_t*>(step.command), std::strlen(step.command));
  // Eight bytes covers the longest answer length in `kSteps`; no step may ask for more.
  std::array<std::uint8_t, 8> answer{};
  const std::size_t n = c.link.ReceiveReply(answer.data(), step.answer_length, false, kIdleReads);
  const std::size_t expected = std::strlen(step.expected);
  // A prefix match: for example, "AOK" is accepted when the first 3 of the up to 5 bytes read
  // match, whatever follows.
  const bool ok = n >= expected && std::memcmp(answer.data(), step.expected, expected) == 0;
  c.host.ShowStatus(FormatText("RN42: %s %s", step.command, ok ? "OK" : "FAILED"));
  return ok;
}

}  // namespace

void ConfigureRn42(MonitorContext& c) {
  c.host.Click(box::kPauseButton);
  c.host.ShowStatus("RN42: CMD mode");
  bool ok = true;
  for (const Rn42Step& step : kSteps) {
    ok = RunStep(c, step);
    // Steps after the first failure are never sent, and the final status reports FAILED.
    if (!ok) break;
  }
  c.host.ShowStatus(FormatText("RN42: config change %s", ok ? "OK" : "FAILED"));
  c.host.Click(box::kConnectButton);
  c.host.ShowStatus("Please remove Bluetooth magnet and reconnect");
}

}  // namespace morvane
