#pragma once
// How a command goes on the wire for a firmware version, and how long the line
// needs for it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane {

// Firmware from this version on expects an echo byte and a checksum after each command.
inline constexpr std::uint16_t kFramedFirmware = 200;
// The echo byte is the command plus this offset ("B").
inline constexpr std::uint8_t kEchoOffset = 0x42;

// Command byte and payload; from kFramedFirmware on followed by the echo byte
// and the checksum over everything before it.
std::vector<std::uint8_t> BuildCommandFrame(std::uint8_t command, const std::uint8_t* payload,
                                            std::size_t payload_length,
                                            std::uint16_t firmware_version);

// The pause after writing a frame: one character time at 57600 baud per byte,
// in whole milliseconds, whatever the real baud rate.
unsigned PacingMs(std::size_t frame_length);

}  // namespace morvane
