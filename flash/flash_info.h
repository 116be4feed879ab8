#pragma once
// The tag's answer to "how is your flash laid out": the reply of either
// firmware form, the three regions it makes (buffers, TDR data, debug text),
// and the action-log texts that record it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

inline constexpr std::uint8_t kFlashSizeCommand = 0xF4;     // firmware 141 on
inline constexpr std::uint8_t kOldFlashSizeCommand = 0xF0;  // before 141
inline constexpr std::uint8_t kOldTdrInfoCommand = 0xF1;    // 84 to 140
inline constexpr std::size_t kFlashSizeReplyLength = 38;
inline constexpr std::size_t kOldTdrInfoReplyLength = 16;
// The debug bytes-used value of a flash that does not respond.
inline constexpr std::uint32_t kFlashNotResponding = 0xFFFFFFFF;

// `FlashSizeReply`, widened to one form whatever the firmware sent.
struct FlashSizeReply {
  std::uint32_t debug_used = 0;
  std::uint32_t debug_first_page = 0;
  std::uint32_t debug_end_page = 0;  // one past the last debug page
  std::uint16_t page_size = 0;       // 0: no flash information
  std::array<std::uint16_t, 3> chip_status{};
  std::uint16_t reserved = 0;
  std::uint32_t tdr_used = 0;
  std::uint32_t tdr_first_page = 0;
  std::uint32_t tdr_last_page = 0;  // only logged
};

bool UsesFlashSizeCommand(std::uint16_t firmware_version);
// Length of the 0xF0 reply: 10 bytes before firmware 87, 18 from it.
std::size_t OldFlashReplyLength(std::uint16_t firmware_version);
// Firmware from 84 (and before 141) answers 0xF1 with the TDR fields.
bool HasOldTdrInfo(std::uint16_t firmware_version);

// The 38-byte 0xF4 reply. A shorter reply gives nothing.
std::optional<FlashSizeReply> ParseFlashSizeReply(const std::uint8_t* reply, std::size_t length);
// The 0xF0 reply of `expected` bytes (10 or 18); anything but that length gives nothing.
std::optional<FlashSizeReply> ParseOldFlashReply(const std::uint8_t* reply, std::size_t length,
                                                 std::size_t expected);
// Adds the TDR fields of a complete 16-byte 0xF1 reply; a short one changes nothing.
void AddOldTdrInfo(FlashSizeReply& record, const std::uint8_t* reply, std::size_t length);

// `FlashRegion`: byte addresses and counts.
struct FlashRegion {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // last byte, inclusive
  std::uint32_t size = 0;
  std::uint32_t used = 0;
};

struct FlashMap {
  FlashRegion buffers;
  FlashRegion tdr;
  FlashRegion debug;
};

struct FlashLayout {
  FlashMap map;
  // No page size, or a flash that does not respond: every region is empty.
  bool null_flash = false;
  // The "TDR" action-log text; only when the layout is known.
  std::optional<std::string> tdr_log;
  // The "FLASH" action-log text.
  std::string flash_log;
};

// Regions and log texts of a reply (all zero after a failed query). Sizes and
// addresses are unsigned 32-bit; a TDR or debug area whose pages come in the
// wrong order is empty.
FlashLayout BuildFlashLayout(const FlashSizeReply& reply);

}  // namespace morvane
