#pragma once
// The tag behind the serial line: its body record, clock, sensors, flash, GPS
// and CTD, and the command table that answers the program's commands as a tag
// of the configured firmware version would.

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/tag_config.h"

namespace morvane::sim {

inline constexpr std::size_t kBodySize = 528;
using Bytes = std::vector<std::uint8_t>;

class TagModel;

// One command the tag understands. Later commands are one more row of the table.
struct TagCommand {
  std::uint8_t code;
  const char* name;
  std::uint16_t min_firmware;
  std::uint16_t max_firmware;
  std::size_t (TagModel::*payload_length)() const;
  Bytes (TagModel::*run)(const std::uint8_t* payload);
};

class TagModel {
 public:
  explicit TagModel(TagConfig config);

  // The command for this byte, or null when this firmware does not know it.
  const TagCommand* Find(std::uint8_t code) const;
  std::size_t PayloadLength(const TagCommand& command) const {
    return (this->*command.payload_length)();
  }
  // The bytes the tag sends back (checksums included); empty for no answer.
  Bytes Run(const TagCommand& command, const std::uint8_t* payload) {
    previous_code_ = std::exchange(current_code_, command.code);
    return (this->*command.run)(payload);
  }

  std::uint16_t firmware_version() const { return config_.firmware_version; }
  const TagConfig& config() const { return config_; }

  // Another tag plugged in, as far as the program can tell: a new body number.
  void set_body_number(std::uint16_t number);
  // The technician turns the tag (see TagConfig::angle_degrees).
  void set_angle_degrees(double degrees) { config_.angle_degrees = degrees; }
  // A reference resistor fitted to a thermistor channel (0 main, 1 extra); 0
  // ohms for cycling through the three references.
  void FitResistor(int channel, double ohms) { config_.fitted_ohms.at(channel) = ohms; }
  // The thermistor channels fall silent after this many more readings; -1 never.
  void FailThermistorAfter(long long readings) {
    config_.thermistor_fail_after = readings;
    thermistor_readings_ = 0;
  }
  // What the tag's bridge reads, noise aside, with `ohms` fitted: a small gain
  // and offset error that the program's fit takes out.
  static double MeasuredOhms(double ohms) { return ohms * 1.0015 + 1.2; }
  // Payload bytes of the snapshot a tag of this firmware sends.
  static std::size_t SnapshotLength(std::uint16_t firmware);
  const std::string& version_text() const { return version_text_; }

  std::array<std::uint8_t, kBodySize>& body() { return body_; }
  // Returns false when the file is missing or not a body record.
  bool LoadBody(const std::string& path);
  bool SaveBody(const std::string& path) const;
  // Where every stored body goes; empty for nowhere.
  void set_body_file(std::string path) { body_file_ = std::move(path); }

  const Bytes& flash() const { return flash_; }
  std::uint32_t tdr_used() const { return tdr_used_; }
  std::uint32_t debug_used() const { return debug_used_; }

  // Flash geometry: buffers in pages [0, kTdrFirstPage), TDR data up to
  // kDebugFirstPage, debug text up to kDebugEndPage.
  static constexpr std::uint32_t kPageSize = 256;
  static constexpr std::uint32_t kTdrFirstPage = 16;
  static constexpr std::uint32_t kDebugFirstPage = 4000;
  static constexpr std::uint32_t kDebugEndPage = 4096;

 private:
  static const std::vector<TagCommand>& Table();

  std::size_t NoPayload() const { return 0; }
  std::size_t OneByte() const { return 1; }
  std::size_t TwoBytes() const { return 2; }
  std::size_t FourBytes() const { return 4; }
  std::size_t SixBytes() const { return 6; }
  std::size_t CalibrationRecordSize() const { return 25; }
  std::size_t StoredBodySize() const;

  // Replies.
  Bytes ReadBody(const std::uint8_t*);
  Bytes StoreBody(const std::uint8_t* payload);
  Bytes Version(const std::uint8_t*);
  Bytes ResetCount(const std::uint8_t*);
  Bytes SetClock(const std::uint8_t* payload);
  Bytes Orientation(const std::uint8_t*);
  Bytes AccelerometerCalibration(const std::uint8_t*);
  Bytes Snapshot(const std::uint8_t*);
  Bytes ExtraReadout(const std::uint8_t*);
  Bytes LiveAccelerometer(const std::uint8_t*);
  Bytes LiveTilt(const std::uint8_t*);
  Bytes ExtraPoll(const std::uint8_t*);
  Bytes ThermistorOhms(const std::uint8_t*);
  Bytes ThermistorMilliohms(const std::uint8_t*);
  Bytes ExtraThermistor(const std::uint8_t*);
  Bytes FlashSize(const std::uint8_t*);
  Bytes FlashInfo(const std::uint8_t*);
  Bytes TdrFlashInfo(const std::uint8_t*);
  Bytes FlashBlock(const std::uint8_t* payload);
  Bytes EraseFlash(const std::uint8_t*);
  Bytes CtdReading(const std::uint8_t* payload);
  Bytes CtdSleep(const std::uint8_t*);
  Bytes CtdReadGainOffset(const std::uint8_t*);
  Bytes CtdSetGainOffset(const std::uint8_t* payload);
  Bytes CtdReadCalibration(const std::uint8_t*);
  Bytes CtdSetCalibration(const std::uint8_t* payload);
  Bytes GpsSnapshot(const std::uint8_t* payload);
  Bytes GpsResult(const std::uint8_t*);
  Bytes GpsOn(const std::uint8_t*);
  Bytes GpsOff(const std::uint8_t*);

  // Helpers.
  Bytes Checked(Bytes data) const;
  Bytes Ack(bool applicable, const char* old_firmware_text) const;
  std::array<std::uint8_t, 6> ClockBytes() const;
  double Seconds() const;
  double Noise(double amplitude);
  double ThermistorReading(int channel);
  bool ThermistorFailed();
  std::array<double, 3> RestingGravity() const;
  int CtdChannel(std::uint8_t code) const;

  TagConfig config_;
  std::string version_text_;
  std::string body_file_;
  std::mt19937 random_;
  std::chrono::steady_clock::time_point started_;
  std::array<std::uint8_t, kBodySize> body_{};
  std::int64_t clock_offset_ms_ = 0;
  std::uint8_t reset_count_ = 3;
  // The command being answered; lets one handler serve several codes.
  std::uint8_t current_code_ = 0;

  Bytes flash_;
  std::uint32_t tdr_used_ = 0;
  std::uint32_t debug_used_ = 0;

  // The command answered before the current one.
  std::uint8_t previous_code_ = 0;
  // Raw accelerometer readings of the calibration under way, and the gravity
  // vector its last answer was read at.
  unsigned calibration_reads_ = 0;
  std::array<double, 3> calibration_gravity_{};
  long long thermistor_readings_ = 0;
  // Thermistor benches: the reference resistor fitted, and when it was last read.
  std::array<int, 2> reference_index_{-1, -1};
  std::array<double, 2> last_thermistor_read_{-100, -100};
  double last_extra_reading_ = -1e9;

  bool gps_powered_ = false;
  bool gps_busy_ = false;
  double gps_ready_at_ = 0;
  std::uint8_t gps_mode_ = 3;

  std::array<std::array<std::uint16_t, 2>, 3> ctd_gain_offset_{};
  std::array<std::array<std::uint8_t, 25>, 4> ctd_calibration_{};
  bool ctd_awake_ = false;
};

}  // namespace morvane::sim
