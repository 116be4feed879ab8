#pragma once
// The CTD sensor's texts: the reply to a single reading, and the calibration
// record with the text it is shown and typed as.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

// A reading reply is parsed from this many characters at most; the rest of a
// longer reply is ignored.
inline constexpr std::size_t kCtdReadingChars = 100;

// Fields the reply leaves out keep these values.
struct CtdReading {
  std::uint16_t conductivity_counts = 0;
  std::uint16_t temperature_counts = 0;
  std::uint16_t pressure_counts = 0;
  std::uint16_t delay_ms = 0;
  std::uint16_t calibrated = 1;
  float fluorescence = 0;
};

// Up to six numbers, each separated from the next by exactly one character:
// conductivity, temperature and pressure counts, the delay and the calibrated
// flag as 16-bit unsigned integers, then the fluorescence as a real number.
CtdReading ParseCtdReading(std::string_view reply);

// Polynomial type, then c5, c4, c3, c2, c1, c0 as big-endian single floats.
inline constexpr std::size_t kCtdCalibrationSize = 25;
using CtdCalibration = std::array<std::uint8_t, kCtdCalibrationSize>;
inline constexpr int kCtdCoefficients = 6;

// "type;c5;c4;c3;c2;c1;c0".
std::string CtdCalibrationText(const CtdCalibration& record);

struct CtdCalibrationEntry {
  enum Outcome {
    kEmpty,    // nothing typed
    kIllegal,  // fewer than six coefficients
    kReady,
  } outcome = kEmpty;
  CtdCalibration record{};
  // A coefficient beyond the channel's most allowed (counted from c0) is not 0.
  bool too_many = false;
};

// Reads a typed calibration (its first 100 characters): the type and six
// coefficients separated by "," or ";"; tokens after the sixth are ignored.
CtdCalibrationEntry ParseCtdCalibrationText(std::string_view text, int most_allowed);

}  // namespace morvane
