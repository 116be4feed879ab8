/*
 * Turns the 144-byte snapshot result into display texts and one log line. Header bytes 12 to 15
 * hold temperature, frequency offset, satellite count and the value logged after "H"; 10-byte
 * satellite records start at byte 16, and three big-endian 16-bit values sit at bytes 136 to 141.
 */
#include "instruments/gps_result.h"

#include <algorithm>

#include "platform/format_text.h"

namespace morvane {
namespace {


constexpr std::size_t kFirstRecord = 16;
constexpr std::size_t kRecordSize = 10;

// Big-endian: bytes 0x01 0x2C give 300.
unsigned U16(const std::uint8_t* p) {
  return unsigned(p[0]) << 8 | p[1];
}

}  // namespace

GpsResultTexts DescribeGpsResult(const GpsResult& r) {
  GpsResultTexts t;
  t.temperature = FormatText("%hu", static_cast<unsigned short>(r[12]));
  t.frequency_offset = FormatText("%hu", static_cast<unsigned short>(r[13]));
  t.satellite_count = FormatText("%hu", static_cast<unsigned short>(r[14]));
  t.reported_satellites = r[14];
  // Twelve records fill bytes 16 to 135 exactly, so the cap keeps reads out of the values at 136.
  t.listed_satellites = std::min<unsigned>(r[14], kGpsMaxSatellites);

  // A raw 1234 gives 123.4, shown as "123.40" in its box and "123.4" in the log.
  const double scaled = U16(&r[140]) * 0.1;
  t.max = FormatText("%hu", static_cast<unsigned short>(U16(&r[136])));
  t.noise_floor = FormatText("%hu", static_cast<unsigned short>(U16(&r[138])));
  t.scaled = FormatText("%.*f", 2, scaled);

  // The tag's clock counts years from 2012; its fields are plain numbers, not BCD.
  t.log_line = FormatText("%04d/%02d/%02d %02d:%02d:%02d %u H %d", 2012 + r[6], r[5], r[4], r[3], r[2],
                      r[1], t.listed_satellites, r[15]);
  for (unsigned i = 0; i < t.listed_satellites; ++i) {
    const std::uint8_t* record = &r[kFirstRecord + kRecordSize * i];
    const unsigned number = record[0];
    const unsigned pseudorange = U16(record + 2);
    // The receiver sends the signal strength low byte first.
    const unsigned strength = unsigned(record[5]) << 8 | record[4];
    t.satellite_numbers += FormatText("%02u ", number);
    t.pseudoranges += FormatText("%04x ", pseudorange);
    t.signal_strengths += FormatText("%u (%hu) ", strength, static_cast<unsigned short>(record[8]));
    t.log_line += FormatText(" %02u %04x", number, pseudorange);
  }
  t.log_line += FormatText(" %.1f", scaled);
  return t;
}

}  // namespace morvane
