/*
 * Decodes byte streams in memory for the tests, with no files on disk. DecodeBytes wraps the bytes
 * in a MemorySource, hands DecodeStream four StringOutputs and the fixed in_*.txt names, then
 * copies back the result, each output's text, whether each output was created, and every warning
 * in the order it arrived. DecoderOver builds the same reader and decoder chain but keeps it
 * alive, so single Decoder routines can be called against it. Concat, kT0 and InfoBlock assemble
 * the byte streams the tests feed in.
 */
#pragma once
// Decoding in memory for the tests: bytes in, the four output texts out.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tdr/byte_reader.h"
#include "tdr/convert.h"
#include "tdr/decoder.h"
#include "tdr/text_output.h"

namespace morvane::tdr::testing {

using Bytes = std::vector<std::uint8_t>;

// The *_created flags record whether the decoder created each output; tests check them apart from
// the text.
struct Decoded {
  ConversionResult result;
  std::string tdr, ctd, gps, accel;
  bool tdr_created = false, ctd_created = false, gps_created = false, accel_created = false;
  std::vector<std::string> warnings;
};

// With can_create false the tests get the "Can't create" errors, which name these fixed paths, for
// example in_gps.txt.
inline Decoded DecodeBytes(const Bytes& bytes, bool can_create = true) {
  Decoded decoded;
  MemorySource source(bytes);
  StringOutput tdr(can_create), ctd(can_create), gps(can_create), accel(can_create);
  ConversionPaths names{"in.dat", "in_tdr.txt", "in_ctd.txt", "in_gps.txt", "in_accel.txt"};
  decoded.result =
      DecodeStream(source, {tdr, ctd, gps, accel}, names, {},
                   [&](std::string_view text) { decoded.warnings.emplace_back(text); });
  decoded.tdr = tdr.text();
  decoded.ctd = ctd.text();
  decoded.gps = gps.text();
  decoded.accel = accel.text();
  decoded.tdr_created = tdr.created();
  decoded.ctd_created = ctd.created();
  decoded.gps_created = gps.created();
  decoded.accel_created = accel.created();
  return decoded;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A decoder over `bytes`, for calling its routines one by one.
class DecoderOver {
 public:
  // Members are built in declaration order, so source_ binds to bytes_ (the parameter has already
  // been moved from), and decoder_, declared last, receives members that are already built;
  // reordering the members breaks this.
  explicit DecoderOver(Bytes bytes)
      : bytes_(std::move(bytes)),
        source_(bytes_),
        reader_(source_),
        decoder_(reader_, {tdr_, ctd_, gps_, accel_}, names_, warning_) {}
  Decoder& operator*() { return decoder_; }
  Decoder* operator->() { return &decoder_; }
  ByteReader& reader() { return reader_; }
  StringOutput& ctd() { return ctd_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  Bytes bytes_;
  MemorySource source_;
  ByteReader reader_;
  StringOutput tdr_, ctd_, gps_, accel_;
  ConversionPaths names_;
  std::vector<std::string> warnings_;
  WarningCallback warning_ = [this](std::string_view text) { warnings_.emplace_back(text); };
  Decoder decoder_;
};

// 2011-03-15 12:30:00 UTC (1300192200 s), with 50 hundredths that are ignored.
inline const Bytes kT0 = {0x6F, 0x03, 0x0F, 0x0C, 0x1E, 0x00, 0x32};
inline constexpr std::int64_t kT0Seconds = 1300192200;
inline const char kT0Text[] = "2011/03/15 12:30:00";

// A full INFO block (24 bytes) with the given code version and photo channels and
// the default CTD and accelerometer parameters.
inline Bytes InfoBlock(unsigned code_version, unsigned photo_channels = 0, unsigned lag_ms = 1000,
                       unsigned pressure_gain = 30) {
  auto hi = [](unsigned v) { return static_cast<std::uint8_t>(v >> 8); };
  auto lo = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
  // The length byte 24 counts the bytes after the code and itself; each 16-bit field is written
  // high byte first, and only the low byte of photo_channels is kept.
  return {0xF6,
          24,
          hi(code_version),
          lo(code_version),
          0,
          100,
          0,
          100,
          hi(pressure_gain),
          lo(pressure_gain),
          hi(8000),
          lo(8000),
          hi(1000),
          lo(1000),
          hi(200),
          lo(200),
          hi(800),
          lo(800),
          hi(lag_ms),
          lo(lag_ms),
          static_cast<std::uint8_t>(photo_channels),
          0,
          0,
          1,
          0,
          16};
}

}  // namespace morvane::tdr::testing
