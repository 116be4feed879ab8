#pragma once
// What kind of tag the virtual tag plays, and the faults it injects.

#include <array>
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

  // ---- The bench: how the tag lies and what is fitted to it.
  // Raw accelerometer of the six-position calibration (0xB4): zero and counts
  // per g of each axis. Near the fit's starting point (4096, 256), as a real
  // sensor is, so that the fit converges.
  std::array<double, 3> accel_zero{4101, 4092, 4099};
  std::array<double, 3> accel_scale{258, 254, 257};
  // Noise on every accelerometer and orientation reading, in counts (+/-).
  double accel_noise = 0.5;
  // Angle of the tag's long axis above the horizontal, in degrees: 0 lying
  // flat, 90 standing on end. The live accelerometer, the tilt and the
  // orientation sensor follow it.
  double angle_degrees = 0;
  // Reference resistor fitted in place of the main and the extra thermistor,
  // in ohms; 0 for the next of 2740, 4220 and 6180 after each pause in the
  // readings, as a technician works through them.
  std::array<double, 2> fitted_ohms{0, 0};
  double thermistor_noise = 0.6;  // ohms, +/-
  // The thermistor channels fall silent after this many readings; -1 never.
  long long thermistor_fail_after = -1;
  // The Bluetooth module step that fails (1 "$$$", 2 "SU,..", 3 "R,1"; 0 none):
  // answered "ERR", or not at all when silent.
  int rn42_fail_step = 0;
  bool rn42_fail_silent = false;
  // How far the tag's clock is from UTC at start, in seconds.
  double clock_offset_s = 0;
  // Payload bytes of the snapshot; 0 for the firmware generation's own length.
  unsigned snapshot_bytes = 0;
  // The extra thermistor and conductivity channel: fitted or not (a tag
  // without it answers the poll with 0xFF), a new reading this often, and
  // readings flagged invalid.
  bool extra_channel = true;
  unsigned extra_interval_ms = 5000;
  bool extra_invalid = false;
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
