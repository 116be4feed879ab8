/*
 * Turns raw sensor replies into box texts. Each value is decoded only if the reply reached its
 * bytes, and anything missing shows "---". The extra channel goes from A/D count to ohms through
 * the body's linear calibration, then to Celsius through a Steinhart–Hart form. The accelerometer
 * and tilt replies give the error of the measured magnitude against 1 g, plus an angle.
 */
#include "monitor/sensor_readouts.h"

#include <cmath>
#include <numbers>

#include "platform/format_text.h"
#include "monitor/wire_numbers.h"

namespace morvane {
namespace {

constexpr const char* kAbsent = "---";
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

}  // namespace

ExtraChannelTexts DecodeExtraChannel(const std::uint8_t* r, std::size_t length,
                                     const ExtraChannelCalibration& cal) {
  ExtraChannelTexts t{kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
  // A zero first byte is the tag marking the reading invalid.
  if (length == 0 || r[0] == 0) return t;
  if (length >= 6) {
    const std::uint16_t ad = WireU16(r + 4);
    t.ad = FormatText("%hu", ad);
    // Example: slope 2 and offset 100 with an A/D count of 500 give 1100.0 ohms.
    const double ohms = cal.ohms_slope * ad + cal.ohms_offset;
    t.ohms = FormatText("%.1f", ohms);
    if (ohms > 0) {
      const double l = std::log(ohms);
      // Steinhart–Hart: 1/T = h0 + h1·ln R + h3·(ln R)³ in kelvin, then minus 273.15 for Celsius.
      // The logarithm needs R > 0, hence the "inf" branch.
      t.celsius = FormatText("%.3f", 1.0 / (cal.h3 * l * l * l + cal.h1 * l + cal.h0) - 273.15);
    } else {
      t.celsius = "inf";
    }
  }
  if (length >= 8) t.cond_ad = FormatText("%hu", WireU16(r + 6));
  // 0.00125 mS/cm per count, so 800 counts show 1.000.
  if (length >= 12) t.ms_per_cm = FormatText("%.3f", WireU16(r + 10) * 0.00125);
  return t;
}

AccelerometerTexts DecodeAccelerometer(const std::uint8_t* r, std::size_t length) {
  if (length != 6) return {kAbsent, kAbsent};
  const double g_per_count = 1.0 / 2048.0;
  const double x = WireS16(r) * g_per_count, y = WireS16(r + 2) * g_per_count,
               z = WireS16(r + 4) * g_per_count;
  // Example: axes 0, 0 and 2048 give exactly 1 g and an error of 0.0; a z of 2150 counts gives
  // about 1.050 g and an error of 5.0.
  const double error = (std::sqrt(x * x + y * y + z * z) - 1.0) * 100.0;
  // With all three axes at zero the angle is undefined, so 99.9 is shown instead.
  const double pitch = (x == 0 && y == 0 && z == 0)
                           ? 99.9
                           : std::atan2(-x, std::sqrt(y * y + z * z)) * kDegreesPerRadian;
  return {FormatText("%.*f", 1, error), FormatText("%.*f", 1, pitch)};
}

std::optional<TiltTexts> DecodeTilt(const std::uint8_t* r, std::size_t length) {
  if (length != 2) return std::nullopt;
  // 1000 counts per g. For example, 500 counts gives v = 0.5, and 90 − asin(0.5) gives a tilt of
  // 60.00.
  const double v = WireS16(r) * 0.001;
  TiltTexts t;
  t.magnitude_error = FormatText("%.*f", 4, (std::fabs(v) - 1.0) * 100.0);
  // asin is defined only on [-1, 1], so a reading beyond 1 g shows "---".
  t.tilt = (v >= -1.0 && v <= 1.0) ? FormatText("%.*f", 2, 90.0 - std::asin(v) * kDegreesPerRadian)
                                   : std::string(kAbsent);
  return t;
}

}  // namespace morvane
