/*
 * Sends the erase command and decides whether the tag erased. Firmware at or above kFramedFirmware
 * is settled by the link's acknowledgement wait. Older firmware sends a text answer of up to 400
 * bytes, which is shown on the status pane and must contain "OK".
 */
#include "flash/flash_erase.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "flash/download_host.h"
#include "link/command_frame.h"
#include "link/tag_link.h"

namespace morvane {
namespace {

constexpr std::uint8_t kEraseFlashCommand = 0xF2;
constexpr const char* kEraseLabel = "Reset Flash";
constexpr std::size_t kOldAnswerLength = 400;

}  // namespace

bool SendFlashErase(TagLink& link, DownloadHost& host) {
  link.SendCommand(kEraseFlashCommand);
  if (link.FirmwareVersion() >= kFramedFirmware) return link.AwaitAck(kEraseLabel);

  // The acknowledgement of older firmware is text; it erased only if it says so.
  std::uint8_t answer[kOldAnswerLength];
  const std::size_t n = link.ReceiveReply(answer, sizeof answer, true, 1);
  std::string report = std::string(kEraseLabel) + "; ";
  if (n == 0) {
    host.ShowStatus(report + "FAILED");
    return false;
  }
  // strnlen stops at the first NUL within the n bytes, so zero padding after the answer is not
  // shown; an answer with no NUL keeps all n bytes.
  const std::string text(reinterpret_cast<const char*>(answer),
                         strnlen(reinterpret_cast<const char*>(answer), n));
  host.ShowStatus(report + text);
  return text.find("OK") != std::string::npos;
}

}  // namespace morvane
