#pragma once
// `QueryFlashInfo`: asks the tag for its flash layout in the form its firmware
// speaks, updates the flash group of the form and reports what the user and
// the action log must learn.

#include <cstdint>
#include <functional>
#include <string>

#include "flash/flash_info.h"

namespace morvane {

class Form;
class TagLink;

struct FlashQueryReport {
  // The tag did not answer the size command: a warning box with this text and
  // caption, and the status line. The caller also drops any pending download.
  std::function<void(const std::string& text, const std::string& caption,
                     const std::string& status_line)>
      no_reply;
  std::function<void(const std::string& line)> status;
  // An action-log record ("TDR", "FLASH") for the current body number.
  std::function<void(const std::string& key, const std::string& text)> log;
};

// The layout found; every region empty when the tag gave none.
FlashLayout QueryFlashInfo(TagLink& link, Form& form, std::uint16_t firmware_version,
                           const FlashQueryReport& report);

}  // namespace morvane
