#pragma once
// What a flash download needs from the main window that runs it: its panes,
// the suspend count that keeps the monitor off the line, the body number that
// names the files, the CPR flag and the flash map.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "flash/flash_info.h"

namespace morvane {

class DownloadHost {
 public:
  virtual ~DownloadHost() = default;

  virtual void ShowStatus(std::string_view line) = 0;
  // Bytes of a block reply, as the tag link shows its own.
  virtual void ShowTraffic(const std::uint8_t* bytes, std::size_t count, bool sent) = 0;

  // A running download holds one count; the release never takes it below 0.
  virtual void RaiseSuspendCount() = 0;
  virtual void LowerSuspendCount() = 0;

  virtual std::uint16_t BodyNumber() const = 0;
  // The tag's version text begins with "CPR": its TDR data is not ours to decode.
  virtual bool Cpr() const = 0;

  // The map of the last flash information query.
  virtual FlashMap LastFlashMap() const = 0;
  // Runs the flash information query again (form, logs, boxes) and returns its map.
  virtual FlashMap QueryFlashInfo() = 0;
};

}  // namespace morvane
