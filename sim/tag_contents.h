#pragma once
// What a fresh virtual tag holds: its body record and its flash image.

#include <array>
#include <cstdint>
#include <vector>

namespace morvane::sim {

// A plausible configured tag: "BODY" magic, body number, PTTs, calibrations.
std::array<std::uint8_t, 528> DefaultBody();

struct FlashContents {
  std::vector<std::uint8_t> image;  // the whole flash, erased bytes 0xFF
  std::uint32_t tdr_used = 0;
  std::uint32_t debug_used = 0;
};

// Buffers, a TDR data stream and debug text laid out at the given pages.
FlashContents BuildFlash(std::uint32_t seed, std::uint32_t page_size, std::uint32_t tdr_first_page,
                         std::uint32_t debug_first_page, std::uint32_t debug_end_page);

// Big-endian writers for records the tag sends.
void PutU16(std::uint8_t* at, std::uint16_t value);
void PutU32(std::uint8_t* at, std::uint32_t value);
void PutF32(std::uint8_t* at, float value);
void PutF64(std::uint8_t* at, double value);
std::uint16_t GetU16(const std::uint8_t* at);
std::uint32_t GetU32(const std::uint8_t* at);

}  // namespace morvane::sim
