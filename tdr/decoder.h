#pragma once
// The decoder of the compressed TDR stream. It is recursive: a value read inside
// a block may meet a code that opens another block, which is read whole before
// the value reading goes on (read_rel -> process_special_code -> block reader ->
// read_rel). Routines carry the stream's own names.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tdr/byte_reader.h"
#include "tdr/convert.h"
#include "tdr/number_text.h"
#include "tdr/text_output.h"
#include "tdr/utc_time.h"

namespace morvane::tdr {

struct DecoderOutputs {
  TextOutput& tdr;
  TextOutput& ctd;
  TextOutput& gps;
  TextOutput& accel;
};

// One depth-block sample.
struct TdrRecord {
  static constexpr int kMaxPhotoChannels = 255;
  std::uint16_t depth_raw = 0;  // tenths of a metre
  double depth = 0;             // metres
  std::uint16_t temperature_raw = 0;
  std::uint16_t odo_raw = 0;
  std::array<std::uint16_t, 3> magnetometer{};
  std::int8_t magnetometer_temperature = 0;
  std::array<std::uint16_t, kMaxPhotoChannels> photo{};
};

// Extra channels of one CTD block.
struct CtdChannelSet {
  static constexpr int kMaxChannels = 16;
  std::string_view header;  // appended to the _ctd.txt header
  int count = 0;
  std::array<double, kMaxChannels> offset{};
  std::array<double, kMaxChannels> gain{};
};

struct CtdSample {
  std::uint16_t pressure = 0;      // v0
  std::uint16_t temperature = 0;   // v1
  std::uint16_t conductivity = 0;  // v2
  std::array<std::uint16_t, CtdChannelSet::kMaxChannels> extra{};
};

struct AccSample {
  std::uint16_t x = 0, y = 0, z = 0;
};

// Everything one conversion carries from block to block.
struct DecoderState {
  // Depth blocks.
  std::uint8_t regime = 9;
  unsigned code_version = 0;
  double tdr_time = 0;
  std::uint16_t tdr_interval = 0;  // hundredths of a second
  int photo_channels = 0;
  bool all_abs = false;
  std::uint8_t wet_dry = 0;
  double haulout_time = 0;  // 0: none pending
  // CTD blocks.
  std::uint16_t ctd_interval = 0;
  double ctd_time = 0;
  std::uint16_t surface_pressure_raw = 0;
  double pressure_offset = 600;
  double pressure_gain = 30;
  double temperature_offset = 8000;
  double temperature_gain = 1000;
  double conductivity_offset = 200;
  double conductivity_gain = 800;
  double conductivity_lag_ms = 1000;
  double lag_coefficient = 0;
  double lagged_conductivity = -1;
  int ppfd_channel = 999;
  bool ctd_header_written = false;
  bool ctd_block = false;
  // Accelerometer blocks.
  double acc_scale = 1.0 / 256;
  double acc_offset = 16;
  bool acc_block = false;
  double acc_buffer_start = 0;
  double acc_buffer_end = 0;
};

// Decodes a whole stream into the outputs: finds the first block, reads to the
// end, flushes and closes. `names` gives the paths used in error texts.
ConversionResult DecodeStream(ByteSource& source, const DecoderOutputs& outputs,
                              const ConversionPaths& names, const ProgressCallback& progress,
                              const WarningCallback& warning);

class Decoder {
 public:
  static constexpr int kAccBlockCapacity = 100;
  static constexpr int kAccBufferCapacity = 2100;
  // Blocks opened inside blocks deeper than this end the conversion, so a crafted
  // stream cannot exhaust the call stack.
  static constexpr int kMaxNesting = 64;

  Decoder(ByteReader& reader, const DecoderOutputs& outputs, const ConversionPaths& names,
          const WarningCallback& warning);

  // Looks for the first block and dispatches codes until the data ends.
  void Run();
  // Writes what is still buffered and closes every output.
  void Finish();

  bool ok() const { return ok_; }
  const std::string& error_text() const { return error_text_; }
  const LineCounts& lines() const { return lines_; }
  std::uint64_t warnings() const { return warnings_; }
  bool found_data() const { return found_data_; }
  DecoderState& state() { return state_; }

  // Stream primitives.
  bool read_time(double& time);
  bool read_unint(std::uint16_t& value);
  // 0 when the value was updated, else the code that stopped it (0xFF also on a
  // failed read).
  std::uint8_t read_rel(std::uint16_t& value, bool force_absolute);

  // Block readers. Each returns the code that follows its block, or 0xFF.
  std::uint8_t process_special_code(std::uint8_t code);
  std::uint8_t READ_DATA_STREAM(std::uint8_t flags, double time_step);
  std::uint8_t START_CTD();
  std::uint8_t READ_CTD_DATA_STREAM(const CtdChannelSet& channels, double time_step,
                                    CtdSample& sample, std::uint8_t ctd_regime);
  std::uint8_t START_ACC();
  std::uint8_t read_acc_data_stream(double start, double end);
  void OutputAccBuffer();

  // The channel set of a CTD block (updates the PPFD channel as a side effect).
  CtdChannelSet BuildCtdChannelSet(std::uint8_t ctd_regime);
  // One _ctd.txt line at the current CTD time.
  void WriteCtdLine(const CtdSample& sample, const CtdChannelSet& channels,
                    std::uint8_t ctd_regime);

 private:
  std::uint8_t NextByte();
  void Warn(std::string_view text);
  void Fail(std::string text);
  bool CreateOutput(TextOutput& output, const char* kind, const std::string& path);

  std::uint8_t ReadGps();
  std::uint8_t ReadInfo();
  std::uint8_t StartNormal();
  std::uint8_t StartDry();
  void WriteTdrHeader();
  void print_line(const TdrRecord& record, std::uint8_t flags);

  ByteReader& reader_;
  DecoderOutputs out_;
  const ConversionPaths& names_;
  const WarningCallback& warning_;

  DecoderState state_;
  bool ok_ = true;
  std::string error_text_;
  LineCounts lines_;
  std::uint64_t warnings_ = 0;
  int nesting_ = 0;
  bool found_data_ = false;

  // Holds at most kAccBufferCapacity samples, except while blocks are nested in
  // blocks (a damaged stream), when each level may add its own block.
  std::vector<AccSample> acc_buffer_;

  TimeFormatter times_;
  RawValueTexts depth_texts_{RawFormula::kScaledLessOffset, 0.1, 0.0, 3};
  RawValueTexts temperature_texts_{RawFormula::kScaledLessOffset, 0.05, 273.15, 2};
  RawValueTexts acc_texts_{RawFormula::kScaledLessOffset, 1.0 / 256, 16, 4};
  // CTD lines: absolute and surface pressure share a table.
  RawValueTexts ctd_pressure_texts_{RawFormula::kLessOffsetDivided, 600, 30, 2};
  RawValueTexts ctd_temperature_texts_{RawFormula::kLessOffsetDivided, 8000, 1000, 3};
  RawValueTexts ctd_conductivity_texts_{RawFormula::kLessOffsetDivided, 200, 800, 4};
  std::vector<RawValueTexts> ctd_channel_texts_;  // one per extra channel
};

}  // namespace morvane::tdr
