#pragma once
// What kind of tag the virtual tag plays, and the faults it injects.

#include <cstdint>
#include <string>

namespace morvane::sim {

struct TagConfig {
  std::uint16_t firmware_version = 213;
  // Empty: "Pelarn v<firmware>". "Pelarn v66" makes an old tag take 528-byte bodies.
  std::string version_text;
  std::uint32_t seed = 1;
  bool rn42 = true;  // a Bluetooth module in front of the tag
  bool gps = true;
  bool ctd = true;
  // How long a GPS snapshot takes to process, in milliseconds (picked in range).
  unsigned gps_min_ms = 3000, gps_max_ms = 7000;
  // How the GPS answers a snapshot request: started, I2C bus busy, a Fastloc
  // error, or a byte that means nothing (a fault between tag and receiver).
  enum class GpsStart { kStarted, kBusy, kFastlocError, kGarbled };
  GpsStart gps_start = GpsStart::kStarted;
  // The receiver fails while it processes a snapshot (Fastloc error).
  bool gps_processing_error = false;
  // Satellites in each result; -1 for 4 to 9 at random. More than 12 claims
  // more records than the result has room for.
  int gps_satellites = -1;
  // Bytes of the 144-byte result that are sent (a result cut short).
  unsigned gps_result_bytes = 144;
  // The CTD refuses every reading ("*" reply).
  bool ctd_reading_fails = false;
};

struct FaultPlan {
  double noise = 0;    // chance per reply of an unsolicited burst after it
  double corrupt = 0;  // chance per reply of one byte changed
  double drop = 0;     // chance per reply of one byte left out
  double late = 0;     // chance per reply of holding it back by late_ms
  unsigned late_ms = 800;
  long long vanish_after = -1;  // the device disappears after sending this many bytes
};

}  // namespace morvane::sim
