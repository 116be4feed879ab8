/*
 * Builds the header written before an entire-flash image. Each value is stored low byte first into
 * a zeroed 16-byte array.
 */
#include "flash/entire_flash_header.h"

namespace morvane {
namespace {

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int width) {
  // Writes the low `width` bytes of the value, lowest first: 0x0102 at width 2 gives 02 01.
  for (int i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kEntireFlashHeaderSize> EntireFlashHeader(std::uint16_t firmware_version,
                                                                   const FlashMap& map) {
  std::array<std::uint8_t, kEntireFlashHeaderSize> header{};
  header[0] = 0xFA;
  header[1] = 0xD5;
  PutLittleEndian(&header[2], firmware_version, 2);
  PutLittleEndian(&header[4], map.buffers.start, 4);
  // The magic, the version and the three 4-byte starts fill all 16 bytes, with none left over.
  PutLittleEndian(&header[8], map.tdr.start, 4);
  PutLittleEndian(&header[12], map.debug.start, 4);
  return header;
}

}  // namespace morvane
