/*
 * Reads the flash layout from the tag and shows it. QueryFlashInfo first resets the form group.
 * AskTag then sends 0xF4 for firmware 141 and later, or 0xF0 before that, followed by 0xF1 for
 * versions 84 to 140. BuildFlashLayout turns the reply into regions, and the result goes to the
 * form and to the report callbacks. A missing or wrong-length reply becomes an all-zero record,
 * which the layout treats as a null flash.
 */
#include "flash/flash_query.h"

#include <array>

#include "flash/flash_form.h"
#include "link/tag_link.h"

namespace morvane {
namespace {

// Every flash reply ends in a checksum and may take one empty read to begin.
constexpr bool kChecked = true;
constexpr int kIdleReads = 1;

void Call(const std::function<void(const std::string&)>& f, const std::string& line) {
  if (f) f(line);
}

FlashSizeReply AskTag(TagLink& link, std::uint16_t firmware_version,
                      const FlashQueryReport& report) {
  // The buffer has room for the 38 bytes of the 0xF4 reply, which also covers the 10 or 18 bytes
  // of the older form.
  std::array<std::uint8_t, kFlashSizeReplyLength> reply{};
  if (UsesFlashSizeCommand(firmware_version)) {
    link.SendCommand(kFlashSizeCommand);
    std::size_t got = link.ReceiveReply(reply.data(), reply.size(), kChecked, kIdleReads);
    if (auto parsed = ParseFlashSizeReply(reply.data(), got)) return *parsed;
    if (report.no_reply)
      report.no_reply("No reply to MV_FLASH_SIZE", "Communication error",
                      "MV_FLASH_SIZE: no reply");
    return {};
  }

  std::size_t expected = OldFlashReplyLength(firmware_version);
  link.SendCommand(kOldFlashSizeCommand);
  std::size_t got = link.ReceiveReply(reply.data(), expected, kChecked, kIdleReads);
  auto parsed = ParseOldFlashReply(reply.data(), got, expected);
  if (!parsed) {
    if (report.no_reply) report.no_reply("No reply", "Communication error", "No reply from tag");
    return {};
  }
  if (HasOldTdrInfo(firmware_version)) {
    std::array<std::uint8_t, kOldTdrInfoReplyLength> tdr{};
    link.SendCommand(kOldTdrInfoCommand);
    got = link.ReceiveReply(tdr.data(), tdr.size(), kChecked, kIdleReads);
    // A short 0xF1 reply leaves the TDR fields at zero. The layout is still built, with buffers of
    // size 0.
    AddOldTdrInfo(*parsed, tdr.data(), got);
  }
  return *parsed;
}

}  // namespace

FlashLayout QueryFlashInfo(TagLink& link, Form& form, std::uint16_t firmware_version,
                           const FlashQueryReport& report) {
  ResetFlashGroup(form, firmware_version);
  FlashSizeReply reply = AskTag(link, firmware_version, report);
  FlashLayout layout = BuildFlashLayout(reply);
  if (layout.null_flash) {
    Call(report.status, "Null flash size from tag");
  } else {
    ShowChipStatus(form, reply);
    if (report.log && layout.tdr_log) report.log("TDR", *layout.tdr_log);
  }
  if (report.log) report.log("FLASH", layout.flash_log);
  ShowFlashLayout(form, layout);
  return layout;
}

}  // namespace morvane
