#pragma once
// The 16 bytes that open an entire-flash file, so that a reader can find the
// regions in the image: 0xFA 0xD5, the firmware version and the start of the
// buffers, TDR and debug regions, all little-endian.

#include <array>
#include <cstdint>

#include "flash/flash_info.h"

namespace morvane {

inline constexpr std::size_t kEntireFlashHeaderSize = 16;

std::array<std::uint8_t, kEntireFlashHeaderSize> EntireFlashHeader(std::uint16_t firmware_version,
                                                                   const FlashMap& map);

}  // namespace morvane
