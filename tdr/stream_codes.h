#pragma once
// Byte values with a meaning of their own in the compressed TDR stream.

#include <cstdint>

namespace morvane::tdr {

inline constexpr std::uint8_t kIgnore = 0xF1;     // filler: the byte after it stands in its place
inline constexpr std::uint8_t kGps = 0xF2;        // GPS record follows
inline constexpr std::uint8_t kInfoStart = 0xF6;  // parameter block follows
inline constexpr std::uint8_t kWetDry = 0xF7;     // wet/dry state byte follows
inline constexpr std::uint8_t kStartAcc = 0xF8;   // accelerometer block
inline constexpr std::uint8_t kEndAcc = 0xF9;
inline constexpr std::uint8_t kAbs =
    0xFA;  // a two-byte absolute value follows (not a control code)
inline constexpr std::uint8_t kStartNormal = 0xFB;  // depth block
inline constexpr std::uint8_t kStartCtd = 0xFC;     // CTD block
inline constexpr std::uint8_t kEndCtd = 0xFD;
inline constexpr std::uint8_t kStartDry = 0xFE;  // dry (haul-out) block
inline constexpr std::uint8_t kEndOfData = 0xFF;

// Largest step a single byte carries in either direction.
inline constexpr int kMaxRelativeStep = 120;

inline constexpr bool IsControlCode(std::uint8_t b) {
  return b > 0xF0 && b != kAbs;
}

// Stream flags of a depth block: which fields each sample carries.
inline constexpr std::uint8_t kDepthField = 0x01;
inline constexpr std::uint8_t kTemperatureField = 0x02;
inline constexpr std::uint8_t kPhotoFields = 0x04;
inline constexpr std::uint8_t kOdoField = 0x08;
inline constexpr std::uint8_t kMagnetometerFields = 0x10;
inline constexpr std::uint8_t kWetDryColumn = 0x20;
inline constexpr std::uint8_t kMillimetreField = 0x80;

// The stream flags of a depth regime, 0 for a regime the decoder does not know.
constexpr std::uint8_t RegimeFlags(unsigned regime) {
  switch (regime) {
    case 1:
      return 0x03;
    case 2:
      return 0x01;
    case 3:
      return 0x05;
    case 5:
      return 0x01;
    case 6:
      return 0x21;
    case 7:
      return 0x3B;
    case 8:
      return 0xA1;
    default:
      return 0;
  }
}

}  // namespace morvane::tdr
