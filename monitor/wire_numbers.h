/*
 * Decodes unsigned, signed and float values from raw reply bytes. Callers must supply 2 or 4
 * readable bytes. WireS16 keeps the bit pattern as two's complement, and WireFloat32 copies the
 * bits unchanged.
 */
#pragma once
// Big-endian numbers in the tag's replies.

#include <cstdint>
#include <cstring>

namespace morvane {

inline std::uint16_t WireU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::int16_t WireS16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(WireU16(p));
}
inline std::uint32_t WireU32(const std::uint8_t* p) {
  // Each byte is widened to 32 bits before shifting, so p[0] never shifts into the sign bit of
  // int.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline float WireFloat32(const std::uint8_t* p) {
  const std::uint32_t bits = WireU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace morvane
