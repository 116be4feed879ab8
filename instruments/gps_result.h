#pragma once
// The result of one GPS snapshot as the tag sends it, turned into the texts of
// the GPS dialog's boxes and the line of the GPS results file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane {

inline constexpr std::size_t kGpsResultSize = 144;
// The result has room for this many satellite records.
inline constexpr unsigned kGpsMaxSatellites = 12;

using GpsResult = std::array<std::uint8_t, kGpsResultSize>;

struct GpsResultTexts {
  std::string temperature;
  std::string satellite_count;  // as the tag reported it
  std::string frequency_offset;
  std::string satellite_numbers;
  std::string pseudoranges;
  std::string signal_strengths;
  std::string max;
  std::string noise_floor;
  std::string scaled;  // the box after "="
  // The results file's line, without its line end.
  std::string log_line;
  unsigned reported_satellites = 0;
  // Records listed; a count beyond the room in the result is cut to it.
  unsigned listed_satellites = 0;
};

GpsResultTexts DescribeGpsResult(const GpsResult& result);

}  // namespace morvane
