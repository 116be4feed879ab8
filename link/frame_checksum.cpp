/*
 * Adds each byte, folds any carry out of eight bits back into the low byte, and returns the
 * inverted sum.
 */
#include "link/frame_checksum.h"

namespace morvane {

std::uint8_t FrameChecksum(const std::uint8_t* bytes, std::size_t length) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned t = sum + bytes[i];
    sum = (t & 0xFF) + (t >> 8);
  }
  return static_cast<std::uint8_t>(~sum & 0xFF);
}

}  // namespace morvane
