/*
 * Lays out one command for the wire and computes the pause the line needs after it, for
 * SendCommand, which writes the frame and then sleeps for that pause.
 */
#include "link/command_frame.h"

#include "link/frame_checksum.h"

namespace morvane {

std::vector<std::uint8_t> BuildCommandFrame(std::uint8_t command, const std::uint8_t* payload,
                                            std::size_t payload_length,
                                            std::uint16_t firmware_version) {
  std::vector<std::uint8_t> frame;
  frame.reserve(payload_length + 3);
  frame.push_back(command);
  if (payload_length > 0) frame.insert(frame.end(), payload, payload + payload_length);
  // Older firmware gets only the command and payload; from version 200 on the echo byte and then a
  // checksum over all earlier bytes follow.
  if (firmware_version >= kFramedFirmware) {
    frame.push_back(static_cast<std::uint8_t>(command + kEchoOffset));
    frame.push_back(FrameChecksum(frame.data(), frame.size()));
  }
  return frame;
}

unsigned PacingMs(std::size_t frame_length) {
  // Ten bit times per byte at 57600 baud, truncated: 3 bytes give 30000/57600 = 0 ms, so no sleep,
  // and 6 bytes give 1 ms.
  return static_cast<unsigned>(frame_length * 10000 / 57600);
}

}  // namespace morvane
