/*
 * Decodes the tag's snapshot reply into box texts and metadata. The first six bytes are the tag
 * clock, followed by 16-bit fields at fixed offsets, each added only if the reply is long enough
 * to hold it. The firmware version at bytes 26–27 decides how the light and sensor temperature
 * bytes are read.
 */
#include "monitor/snapshot.h"

#include "monitor/monitor_boxes.h"
#include "monitor/tag_clock.h"
#include "platform/format_text.h"
#include "monitor/wire_numbers.h"
#include "platform/log_date.h"

namespace morvane {
namespace {

constexpr std::uint16_t kShortLightFirmware = 149;  // light as a 16-bit value from here
constexpr std::uint16_t kSensorTempFirmware = 153;  // Hamamatsu temperature from here
constexpr const char* kAbsent = "---";

std::string LightText(const std::uint8_t* r, std::size_t length, std::uint16_t firmware) {
  // From firmware 149, light is bytes 28–29 alone, and 20000 counts show 6.0000. This path has no
  // length check of its own; DecodeSnapshot calls it only from 30 bytes on.
  if (firmware >= kShortLightFirmware) return FormatText("%.*f", 4, WireU16(r + 28) * 0.001 - 14.0);
  if (length < 32) return kAbsent;
  // Before 149, light is a 32-bit count with the high word at byte 30, scaled by 1/16384, so a raw
  // count of 16384 shows 1.00.
  const double raw = WireU16(r + 30) * 65536.0 + WireU16(r + 28);
  return FormatText("%.*f", 2, raw * 0.00006103515625);
}

std::string SensorTempText(const std::uint8_t* r, std::size_t length, std::uint16_t firmware) {
  if (firmware < kSensorTempFirmware || length < 32) return kAbsent;
  // Signed, at 1/16 degree per count, so 400 shows 25.00.
  return FormatText("%.*f", 2, WireS16(r + 30) * 0.0625);
}

}  // namespace

std::optional<SnapshotReading> DecodeSnapshot(const std::uint8_t* r, std::size_t length,
                                              unsigned pc_year) {
  if (length < kSnapshotMinimum) return std::nullopt;
  SnapshotReading s;
  s.tag_clock = DecodeTagClock(r, pc_year);
  s.tag_time = FormatLogDate(s.tag_clock);
  auto show = [&s](int control, std::string text) {
    s.boxes.push_back({control, std::move(text)});
  };
  show(box::kDepthAd, FormatText("%hu", WireU16(r + 6)));
  show(box::kTempAd, FormatText("%hu", WireU16(r + 8)));
  show(box::kOhms, FormatText("%.*f", 1, WireU16(r + 10) * 0.1));
  show(box::kDepthMetres, FormatText("%.*f", 2, WireS16(r + 12) * 0.01));
  show(box::kTemperature, FormatText("%.*f", 3, static_cast<double>(WireFloat32(r + 14))));
  show(box::kWetDry, FormatText("%hu", WireU16(r + 18)));
  // With 20 or 21 bytes, the body number and firmware stay empty, so the tick keeps the firmware
  // version it already had.
  if (length < 22) return s;

  s.body_number = WireU16(r + 20);
  if (length >= 24) show(box::kOdometer, FormatText("%hu", WireU16(r + 22)));
  if (length >= 26) show(box::kBattery, FormatText("%hu", WireU16(r + 24)));
  if (length < 28) {
    // Firmware 1 is below every threshold, so the tick clears the motion boxes and leaves the
    // extra channel alone.
    s.firmware_version = 1;
    return s;
  }
  const std::uint16_t firmware = WireU16(r + 26);
  s.firmware_version = firmware;
  show(box::kFirmwareVersion, FormatText("%hu", firmware));
  // With 30 or 31 bytes and firmware before 153, the temperature shows "---", as does the light.
  if (length >= 30) {
    show(box::kHamamatsuTemp, SensorTempText(r, length, firmware));
    show(box::kLight, LightText(r, length, firmware));
  }
  return s;
}

}  // namespace morvane
