#pragma once
// Writes valid compressed TDR streams from samples: the tag's side of the format.
// Values are coded relative to the previous sample of the same block (one byte
// for a step of up to 120 either way, else an absolute value), except in the
// all-absolute mode of firmware 132 and 133, where depth-block values are plain
// two-byte values.
//
// Records that a block can carry between two samples (INFO, wet/dry, GPS, CTD
// and accelerometer blocks, fillers) are written where the next value of the
// block would go; the decoder reads them whole and then goes on with the value.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace morvane::tdr {

struct InfoBlock {
  std::uint16_t code_version = 230;
  std::uint16_t tdr_interval = 100;  // hundredths of a second
  std::uint16_t ctd_interval = 100;
  std::uint16_t pressure_gain = 30000;  // thousandths when code_version > 172
  std::uint16_t temperature_offset = 8000;
  std::uint16_t temperature_gain = 1000;
  std::uint16_t conductivity_offset = 200;
  std::uint16_t conductivity_gain = 800;
  std::uint16_t conductivity_lag_ms = 1000;
  std::uint8_t photo_channels = 0;
  std::uint16_t acc_counts_per_g = 256;
  std::uint8_t acc_offset = 16;
  // Bytes of the block written; a shorter block leaves the later fields out.
  std::uint8_t length = 24;
};

struct DepthSample {
  std::uint16_t depth_raw = 0;                  // tenths of a metre
  std::uint16_t temperature_raw = 0;            // twentieths of a kelvin
  std::vector<std::uint16_t> photo;             // as many as the INFO block's photo channels
  std::uint16_t odo_raw = 0;                    // units of 0.12 m
  std::array<std::uint16_t, 3> magnetometer{};  // signed tenths of a microtesla
  std::int8_t magnetometer_temperature = 0;
  std::uint8_t millimetres = 0;  // regime 8
};

struct CtdValues {
  std::uint16_t pressure = 0;
  std::uint16_t temperature = 0;
  std::uint16_t conductivity = 0;
  std::vector<std::uint16_t> extra;  // one per extra channel of the CTD regime
};

struct AccValues {
  std::uint16_t x = 0, y = 0, z = 0;
};

struct GpsSatellite {
  std::uint8_t id = 0;
  std::uint16_t value = 0;
};

struct GpsSnapshot {
  std::int64_t time = 0;                 // seconds since 1970, UTC
  std::vector<GpsSatellite> satellites;  // at most 255
};

class StreamEncoder {
 public:
  // The 7-byte stream timestamp of a UTC time (years 1900 to 2155).
  static std::array<std::uint8_t, 7> Timestamp(std::int64_t seconds);
  // Extra CTD channels that a CTD regime carries for a firmware version.
  static int CtdExtraChannels(std::uint8_t ctd_regime, unsigned code_version);

  void Info(const InfoBlock& info);
  void WetDry(std::uint8_t state);
  void Gps(const GpsSnapshot& snapshot);
  // The byte after a filler stands in its place: only before a value.
  void Filler();
  void EndOfData();

  // A depth block of `regime`: its first sample at `start` (whole seconds), the
  // next ones `interval` hundredths apart.
  void StartDepthBlock(std::uint8_t regime, std::int64_t start, std::uint16_t interval,
                       const DepthSample& first);
  void Depth(const DepthSample& sample);
  // A dry (haul-out) block with a new interval. In regime 1 it carries
  // temperatures (Depth() then codes only temperature_raw), starting with
  // `first`; in the other regimes it carries nothing.
  void StartDry(std::uint16_t interval, const DepthSample& first = {});

  void StartCtd(std::uint8_t ctd_regime, std::int64_t start, std::uint16_t interval,
                std::uint16_t surface_pressure, const CtdValues& first);
  void Ctd(const CtdValues& values);
  void EndCtd();

  void StartAcc(const AccValues& first);
  void Acc(const AccValues& values);
  void EndAcc();

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // Hands over what was written so far and starts an empty buffer.
  std::vector<std::uint8_t> Take();
  // Bytes written since the encoder was made, including those taken.
  std::size_t size() const { return taken_ + bytes_.size(); }

 private:
  void Put(std::uint8_t b) { bytes_.push_back(b); }
  void PutUnint(std::uint16_t v);
  void PutTime(std::int64_t seconds);
  void PutRelative(std::uint16_t& previous, std::uint16_t value);
  void PutDepthValue(std::uint16_t& previous, std::uint16_t value);

  std::vector<std::uint8_t> bytes_;
  std::size_t taken_ = 0;
  // What the decoder will know.
  unsigned code_version_ = 0;
  bool all_abs_ = false;
  int photo_channels_ = 0;
  std::uint8_t regime_ = 9;
  std::uint8_t flags_ = 0;
  DepthSample depth_;
  CtdValues ctd_;
  AccValues acc_;
};

}  // namespace morvane::tdr
