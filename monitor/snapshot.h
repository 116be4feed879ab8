#pragma once
// The tag's answer to the raw "O" request: its clock and sensors, converted to
// the texts the monitor shows. Pure decoding; the tick does the exchange.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace morvane {

inline constexpr std::size_t kSnapshotLength = 32;
// Fewer payload bytes than this count as no answer.
inline constexpr std::size_t kSnapshotMinimum = 20;

struct BoxText {
  int control;
  std::string text;
  bool operator==(const BoxText&) const = default;
};

struct SnapshotReading {
  UtcTime tag_clock;
  std::string tag_time;  // the clock as clock text
  // Every display the reply feeds, in the order they are filled. Fields the
  // reply is too short for are left out, so their boxes keep what they showed;
  // from 30 bytes on, a light or sensor temperature whose bytes did not all
  // come shows "---".
  std::vector<BoxText> boxes;
  std::optional<std::uint16_t> body_number;  // from 22 bytes
  // From 22 bytes: bytes 26-27, or 1 when the reply stops before them.
  std::optional<std::uint16_t> firmware_version;
};

// Null when fewer than 20 bytes came.
std::optional<SnapshotReading> DecodeSnapshot(const std::uint8_t* reply, std::size_t length,
                                              unsigned pc_year);

}  // namespace morvane
