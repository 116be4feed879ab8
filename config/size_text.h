#pragma once
// Short texts of the flash group: a byte count and a flash chip's status word.

#include <cstdint>
#include <string>

namespace morvane {

// "0", "0.1 kB" up to 149 bytes, kB with one decimal below 1000 bytes, whole
// kB below 1024000 bytes, MB with one decimal above.
std::string FormatSize(std::uint32_t bytes);

// "n/a", "Dead", "Fault", the number itself, or "Err %x" for the error range
// (0xEE00 and above), whose low byte the chip leaves undefined.
std::string FormatStatusWord(std::uint16_t status);

}  // namespace morvane
