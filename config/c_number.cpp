#include "config/c_number.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace morvane {

long ParseCLong(std::string_view text) {
  std::string terminated(text);
  return std::strtol(terminated.c_str(), nullptr, 10);
}

double ParseCDouble(std::string_view text) {
  std::string terminated(text);
  return std::strtod(terminated.c_str(), nullptr);
}

float NarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // Past the largest float by at least half its last step, rounding goes to infinity.
  constexpr double kHalfStep = 0x1p103;  // half of the spacing of floats near kMax
  if (value >= kMax + kHalfStep) return std::numeric_limits<float>::infinity();
  if (value <= -(kMax + kHalfStep)) return -std::numeric_limits<float>::infinity();
  if (value > kMax) return static_cast<float>(kMax);
  if (value < -kMax) return static_cast<float>(-kMax);
  return static_cast<float>(value);
}

std::int64_t TruncateToInteger(double value) {
  constexpr double kLimit = 0x1p63;
  if (!(value > -kLimit && value < kLimit)) return 0;
  return static_cast<std::int64_t>(value);
}

}  // namespace morvane
