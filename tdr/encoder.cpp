/*
 * Serializes samples into bytes_ in the order the decoder reads them, with two-byte values written
 * high byte first. Each block keeps its last coded values (depth_, ctd_, acc_) so that the next
 * sample can be coded as a step from them. Info() sets the firmware version, the all-absolute mode
 * and the photo count. Blocks opened later size and code their values by whatever Info() last set.
 * StartDepthBlock() sets flags_, which Depth() and StartDry() read, and Require throws
 * std::invalid_argument for input the stream cannot carry.
 */
#include "tdr/encoder.h"

#include <string>

#include "tdr/stream_codes.h"
#include "tdr/utc_time.h"

namespace morvane::tdr {
namespace {

// The decoder takes depths above this as a step below zero and reads them as 0.
constexpr std::uint16_t kDepthLimit = 21000;

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

}  // namespace

std::array<std::uint8_t, 7> StreamEncoder::Timestamp(std::int64_t seconds) {
  // Floor division, so times before 1970 land on the previous day: for -1, day is (-1-86399)/86400
  // = -1 and second_of_day is 86399, which is 23:59:59.
  std::int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t second_of_day = seconds - day * 86400;
  // Walk years from 1900: few enough to be cheap, and avoids a second calendar.
  int year = 1970 + static_cast<int>(day / 366);
  while (UtcSeconds(year + 1, 1, 1, 0, 0, 0) <= seconds) ++year;
  while (UtcSeconds(year, 1, 1, 0, 0, 0) > seconds) --year;
  // The year is stored as one byte counted from 1900, so 0..255 covers 1900..2155.
  Require(year >= 1900 && year <= 2155, "timestamp year out of range");
  int month = 1;
  while (month < 12 && UtcSeconds(year, month + 1, 1, 0, 0, 0) <= seconds) ++month;
  // Whole days since the first of the found month, plus one: 3.5 days in gives day 4.
  const int day_of_month =
      static_cast<int>((seconds - UtcSeconds(year, month, 1, 0, 0, 0)) / 86400) + 1;
  // The bytes are year-1900, month, day, hour, minute, second and a final byte that is always 0. A
  // second_of_day of 3725 gives 1, 2, 5.
  return {static_cast<std::uint8_t>(year - 1900),
          static_cast<std::uint8_t>(month),
          static_cast<std::uint8_t>(day_of_month),
          static_cast<std::uint8_t>(second_of_day / 3600),
          static_cast<std::uint8_t>(second_of_day / 60 % 60),
          static_cast<std::uint8_t>(second_of_day % 60),
          0};
}

int StreamEncoder::CtdExtraChannels(std::uint8_t ctd_regime, unsigned code_version) {
  // Regimes below 8 are plain numbers, and only 2 to 5 add one channel. From 8 up, the regime is
  // read as bits, and bit 0x08 adds nothing by itself.
  if (ctd_regime < 8) return ctd_regime >= 2 && ctd_regime <= 5 ? 1 : 0;
  int count = 0;
  if (ctd_regime & 0x01) count += 1;
  // With regime 0x0B, version 230 gives 1 + 6 = 7 channels, while version 200 gives 1 + 1 = 2.
  if (ctd_regime & 0x02) count += code_version < 222 ? 1 : 6;
  if (ctd_regime & 0x04) count += code_version < 151 ? 3 : 1;
  if (ctd_regime & 0x10) count += 1;
  return count;
}

std::vector<std::uint8_t> StreamEncoder::Take() {
  std::vector<std::uint8_t> out;
  // The swap leaves bytes_ empty, and taken_ keeps size() counting the handed-over bytes.
  out.swap(bytes_);
  taken_ += out.size();
  return out;
}

void StreamEncoder::PutUnint(std::uint16_t v) {
  Put(static_cast<std::uint8_t>(v >> 8));
  Put(static_cast<std::uint8_t>(v & 0xFF));
}

void StreamEncoder::PutTime(std::int64_t seconds) {
  for (std::uint8_t b : Timestamp(seconds)) Put(b);
}

void StreamEncoder::PutRelative(std::uint16_t& previous, std::uint16_t value) {
  // The difference wraps modulo 65536 and is read as signed. Previous 100 with value 90 gives -10,
  // and previous 65530 with value 5 gives +11.
  const int step = static_cast<std::int16_t>(static_cast<std::uint16_t>(value - previous));
  if (step >= 0 && step <= kMaxRelativeStep) {
    Put(static_cast<std::uint8_t>(step));
  } else if (step < 0 && step >= -kMaxRelativeStep) {
    // A negative step is stored above the positive range. With a limit of 120, -3 becomes 123.
    Put(static_cast<std::uint8_t>(kMaxRelativeStep - step));
  } else {
    // When the step is too large, the kAbs marker comes first and then the full two-byte value.
    Put(kAbs);
    PutUnint(value);
  }
  // Updated in every branch, so the next step is measured from this value as the decoder will know
  // it.
  previous = value;
}

void StreamEncoder::PutDepthValue(std::uint16_t& previous, std::uint16_t value) {
  if (!all_abs_) {
    PutRelative(previous, value);
    return;
  }
  const std::uint8_t high = static_cast<std::uint8_t>(value >> 8);
  // With no marker, the decoder would take a high byte that is a control code as that code, so
  // such values are refused.
  Require(!IsControlCode(high), "value cannot be carried in all-absolute mode");
  PutUnint(value);
  previous = value;
}

void StreamEncoder::Info(const InfoBlock& info) {
  // Bytes 19 and 20 are never set and stay zero.
  std::uint8_t payload[24] = {};
  auto put = [&payload](int offset, std::uint16_t v) {
    payload[offset] = static_cast<std::uint8_t>(v >> 8);
    payload[offset + 1] = static_cast<std::uint8_t>(v & 0xFF);
  };
  put(0, info.code_version);
  put(2, info.tdr_interval);
  put(4, info.ctd_interval);
  put(6, info.pressure_gain);
  put(8, info.temperature_offset);
  put(10, info.temperature_gain);
  put(12, info.conductivity_offset);
  put(14, info.conductivity_gain);
  put(16, info.conductivity_lag_ms);
  payload[18] = info.photo_channels;
  put(21, info.acc_counts_per_g);
  payload[23] = info.acc_offset;
  Put(kInfoStart);
  Put(info.length);
  // A length under 24 cuts the payload short, and bytes past 24 are zeros.
  for (int i = 0; i < info.length; ++i) Put(i < 24 ? payload[i] : 0);
  // The version is only in the stream when at least its two bytes are written.
  if (info.length >= 2) {
    code_version_ = info.code_version;
    all_abs_ = code_version_ == 132 || code_version_ == 133;
  }
  // The photo count sits at offset 18, so it needs a length above 18.
  if (info.length > 18) photo_channels_ = info.photo_channels;
}

void StreamEncoder::WetDry(std::uint8_t state) {
  Put(kWetDry);
  Put(state);
}

void StreamEncoder::Gps(const GpsSnapshot& snapshot) {
  Require(snapshot.satellites.size() <= 255, "at most 255 satellites");
  Put(kGps);
  auto time = Timestamp(snapshot.time);
  // Only the first six timestamp bytes go into a GPS record.
  for (int i = 0; i < 6; ++i) Put(time[i]);
  Put(static_cast<std::uint8_t>(snapshot.satellites.size()));
  for (const GpsSatellite& satellite : snapshot.satellites) {
    Put(satellite.id);
    PutUnint(satellite.value);
  }
}

void StreamEncoder::Filler() {
  Put(kIgnore);
}

void StreamEncoder::EndOfData() {
  Put(kEndOfData);
}

void StreamEncoder::StartDepthBlock(std::uint8_t regime, std::int64_t start, std::uint16_t interval,
                                    const DepthSample& first) {
  flags_ = RegimeFlags(regime);
  // A zero flag set means the regime is unknown.
  Require(flags_ != 0, "unknown depth regime");
  regime_ = regime;
  Put(kStartNormal);
  Put(regime);
  PutTime(start);
  PutUnint(interval);
  depth_ = first;
  // The photo count comes from the last Info(). Extra photos in `first` are dropped, and missing
  // ones are zero-filled.
  depth_.photo.resize(static_cast<std::size_t>(photo_channels_));
  // First values are absolute two-byte values. Depth() must code the fields in this same order.
  if (flags_ & kDepthField) PutUnint(first.depth_raw);
  if (flags_ & kTemperatureField) PutUnint(first.temperature_raw);
  if (flags_ & kPhotoFields) {
    for (std::uint16_t v : depth_.photo) PutUnint(v);
  }
  if (flags_ & kOdoField) PutUnint(first.odo_raw);
  if (flags_ & kMagnetometerFields) {
    for (std::uint16_t v : first.magnetometer) PutUnint(v);
    Put(static_cast<std::uint8_t>(first.magnetometer_temperature));
  }
  // Millimetres are one raw byte, never relative.
  if (flags_ & kMillimetreField) Put(first.millimetres);
}

void StreamEncoder::Depth(const DepthSample& sample) {
  Require(flags_ != 0, "no depth block open");
  if (flags_ & kDepthField) {
    Require(sample.depth_raw <= kDepthLimit, "depth beyond the stream's range");
    PutDepthValue(depth_.depth_raw, sample.depth_raw);
  }
  if (flags_ & kTemperatureField) PutDepthValue(depth_.temperature_raw, sample.temperature_raw);
  if (flags_ & kPhotoFields) {
    // Only the first photo_channels_ values of the sample are coded.
    Require(sample.photo.size() >= depth_.photo.size(), "missing photo channels");
    for (std::size_t i = 0; i < depth_.photo.size(); ++i) {
      PutDepthValue(depth_.photo[i], sample.photo[i]);
    }
  }
  if (flags_ & kOdoField) PutDepthValue(depth_.odo_raw, sample.odo_raw);
  if (flags_ & kMagnetometerFields) {
    for (int i = 0; i < 3; ++i) PutDepthValue(depth_.magnetometer[i], sample.magnetometer[i]);
    Put(static_cast<std::uint8_t>(sample.magnetometer_temperature));
  }
  if (flags_ & kMillimetreField) Put(sample.millimetres);
}

void StreamEncoder::StartDry(std::uint16_t interval, const DepthSample& first) {
  Put(kStartDry);
  PutUnint(interval);
  // regime_ comes from the last StartDepthBlock(). In other regimes flags_ becomes 0, so a
  // following Depth() throws.
  if (regime_ == 1) {
    flags_ = kTemperatureField;
    depth_ = first;
    PutUnint(first.temperature_raw);
  } else {
    flags_ = 0;
  }
}

void StreamEncoder::StartCtd(std::uint8_t ctd_regime, std::int64_t start, std::uint16_t interval,
                             std::uint16_t surface_pressure, const CtdValues& first) {
  // The count depends on the version set by the last Info().
  const int channels = CtdExtraChannels(ctd_regime, code_version_);
  Require(static_cast<int>(first.extra.size()) >= channels, "missing CTD channels");
  Put(kStartCtd);
  Put(ctd_regime);
  PutTime(start);
  PutUnint(interval);
  PutUnint(surface_pressure);
  ctd_ = first;
  ctd_.extra.resize(static_cast<std::size_t>(channels));
  PutUnint(first.pressure);
  PutUnint(first.temperature);
  PutUnint(first.conductivity);
  // The first CTD values are absolute, and Ctd() then codes each value relative to them.
  for (std::uint16_t v : ctd_.extra) PutUnint(v);
}

void StreamEncoder::Ctd(const CtdValues& values) {
  Require(values.extra.size() >= ctd_.extra.size(), "missing CTD channels");
  // CTD and accelerometer values are always relative, even in all-absolute mode.
  PutRelative(ctd_.pressure, values.pressure);
  PutRelative(ctd_.temperature, values.temperature);
  PutRelative(ctd_.conductivity, values.conductivity);
  for (std::size_t i = 0; i < ctd_.extra.size(); ++i) PutRelative(ctd_.extra[i], values.extra[i]);
}

void StreamEncoder::EndCtd() {
  Put(kEndCtd);
}

void StreamEncoder::StartAcc(const AccValues& first) {
  // The three axes start as absolute values, and Acc() codes steps from them.
  Put(kStartAcc);
  PutUnint(first.x);
  PutUnint(first.y);
  PutUnint(first.z);
  acc_ = first;
}

void StreamEncoder::Acc(const AccValues& values) {
  PutRelative(acc_.x, values.x);
  PutRelative(acc_.y, values.y);
  PutRelative(acc_.z, values.z);
}

void StreamEncoder::EndAcc() {
  Put(kEndAcc);
}

}  // namespace morvane::tdr
