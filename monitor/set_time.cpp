/*
 * Sets the tag's clock to the PC's UTC time. The current time is encoded as six BCD bytes and sent
 * with the set-clock command, and the tag's six-byte echo is taken as confirmation. The echoed
 * time, decoded against the PC's year, is shown and logged, and then the tag's reset count is read
 * into its box.
 */
#include <array>

#include "config/body_fields.h"
#include "config/body_record.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "monitor/monitor_boxes.h"
#include "monitor/tag_clock.h"
#include "monitor/tag_settings.h"
#include "platform/format_text.h"
#include "platform/log_date.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {
constexpr std::uint8_t kSetClock = 0x54;  // "T"
constexpr std::uint8_t kResetCount = 0xB0;
}  // namespace

void SetTagTime(MonitorContext& c) {
  if (!c.connection.EnsureConnected()) return;
  const UtcTime now = c.clock.NowUtc();
  const TagClockBytes sent = EncodeTagClock(now);
  c.link.SendCommand(kSetClock, sent.data(), sent.size());
  TagClockBytes echoed{};
  const std::uint16_t tag = c.body.GetU16(body::body_number);
  // Anything other than exactly six echoed bytes counts as failure, and the reset count is then
  // not read.
  if (c.link.ReceiveReply(echoed.data(), echoed.size(), false, 1) != echoed.size()) {
    c.ui.MessageBox("Connection Error", "The clock was not changed", MessageIcon::Information);
    c.host.ShowStatus("Set Clock: FAILED");
    c.host.WriteActionLog("ACTION", tag, "Set Time failed");
    return;
  }
  // The time shown and logged is what the tag echoed back, not what was sent.
  const std::string set_to = FormatLogDate(DecodeTagClock(echoed.data(), now.year));
  c.host.ShowStatus(FormatText("Clock changed to %s", set_to.c_str()));
  c.host.WriteActionLog("TIME_SET", tag, FormatText("Time=%s", set_to.c_str()));

  std::uint8_t resets = 0;
  c.link.SendCommand(kResetCount);
  // With no reply byte the box shows 0.
  if (c.link.ReceiveReply(&resets, 1, true, 1) == 0) resets = 0;
  c.ui.Main().SetText(box::kResetCount, FormatText("%u", unsigned{resets}));
}

}  // namespace morvane
