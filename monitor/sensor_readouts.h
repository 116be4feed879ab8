#pragma once
// The monitor's other readings: the extra thermistor and conductivity channel,
// the accelerometer (firmware 209 on) and the single tilt axis (66 to 208),
// converted to the texts of their boxes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

inline constexpr std::size_t kExtraChannelLength = 12;

// The body's calibration of the extra thermistor.
struct ExtraChannelCalibration {
  double ohms_slope = 0;   // `ext_ohms_slope`
  double ohms_offset = 0;  // `ext_ohms_offset`
  double h0 = 0, h1 = 0, h3 = 0;
};

struct ExtraChannelTexts {
  std::string ad;         // 346
  std::string ohms;       // 348
  std::string celsius;    // 351; "inf" when the resistance is 0 or less
  std::string cond_ad;    // 395
  std::string ms_per_cm;  // 399
};

// "---" in all five when nothing came or the tag marks the reading invalid,
// and in any value whose bytes the reply stopped short of.
ExtraChannelTexts DecodeExtraChannel(const std::uint8_t* reply, std::size_t length,
                                     const ExtraChannelCalibration& calibration);

struct AccelerometerTexts {
  std::string magnitude_error;  // 375, per cent of 1 g
  std::string pitch;            // 373, degrees
};

// Three axes at 2048 counts per g; "---" in both unless exactly 6 bytes came.
AccelerometerTexts DecodeAccelerometer(const std::uint8_t* reply, std::size_t length);

struct TiltTexts {
  std::string magnitude_error;  // 375
  std::string tilt;             // 183; "---" beyond 1 g
};

// One axis in thousandths of g; null unless exactly 2 bytes came (the boxes
// then keep what they showed).
std::optional<TiltTexts> DecodeTilt(const std::uint8_t* reply, std::size_t length);

}  // namespace morvane
