#pragma once
// The tag's 8-bit checksum: a one's-complement sum with end-around carry,
// inverted. A block followed by its own checksum sums to 0xFF, so the checksum
// over data plus checksum is 0 exactly when the block is intact.

#include <cstddef>
#include <cstdint>

namespace morvane {

std::uint8_t FrameChecksum(const std::uint8_t* bytes, std::size_t length);

}  // namespace morvane
