/*
 * Simulates the tag's command interpreter. A static table maps each command code and firmware
 * range to a payload-size method and a handler. Find picks the entry that applies to the
 * configured firmware, and most handlers end their reply with a frame checksum through Checked.
 * The model keeps state between calls: the clock offset, the body record, the flash image, the CTD
 * gain/offset and calibration records, the GPS power and pending snapshot, the thermistor resistor
 * cycling and the six-face accelerometer calibration. Because of this, a reply can depend on
 * earlier commands. Sensor values come from the steady time since construction plus noise from a
 * generator seeded from the config. Some handlers read current_code_ or previous_code_.
 */
#include "sim/tag_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "link/frame_checksum.h"
#include "sim/tag_contents.h"

namespace morvane::sim {
namespace {

// The one-byte answers of firmware 200 and later, used by Ack and StoreBody: accepted, not
// applicable and refused.
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNotApplicable = 0x18;
constexpr std::uint8_t kRefused = 0x15;

// GPS answers.
constexpr std::uint8_t kGpsBusy = 0xE2;
constexpr std::uint8_t kGpsStarted = 0xE3;
constexpr std::uint8_t kGpsError = 0xE4;
constexpr std::uint8_t kGpsReady = 0xE5;
constexpr std::uint8_t kGpsNoAnswer = 0x00;
// GpsResult fills a header up to byte 15, twelve ten-byte satellite records from byte 16 to byte
// 135, and three words at bytes 136 to 141.
constexpr std::size_t kGpsResultSize = 144;

// The resistors ThermistorReading steps through in turn when no resistor is configured.
constexpr double kReferenceOhms[3] = {2740, 4220, 6180};
// Compared with previous_code_ to tell whether a calibration run goes on or starts again.
constexpr std::uint8_t kRawAccelerometer = 0xB4;
constexpr double kPi = 3.14159265358979323846;

std::uint8_t Bcd(unsigned value) {
  // Two BCD digits cannot hold more than 99, so larger values are clamped to 99. For example, 45
  // becomes 0x45.
  value = std::min(value, 99u);
  return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

// -1 for a byte that is not two decimal digits.
int FromBcd(std::uint8_t byte) {
  // Each nibble must be 0 to 9: 0x37 gives 37, and 0x4A gives -1.
  if ((byte >> 4) > 9 || (byte & 0x0F) > 9) return -1;
  return (byte >> 4) * 10 + (byte & 0x0F);
}

std::int64_t SystemMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Resistance of the tag's 5 kilohm NTC thermistor at a temperature.
double ThermistorOhmsAt(double celsius) {
  // A beta model with B = 3950, giving 5000 ohms at 25 °C (298.15 K). At 25 °C the exponent is 0,
  // and colder water gives more ohms.
  return 5000.0 * std::exp(3950.0 * (1.0 / (celsius + 273.15) - 1.0 / 298.15));
}

void AppendText(Bytes& out, const char* text, std::size_t capacity) {
  const std::size_t start = out.size();
  // Pads the field to capacity with zeros and copies at most capacity - 1 characters, so the last
  // byte stays zero and longer text is cut. For example, the 28-character description fits in its
  // 32-byte field.
  out.resize(start + capacity, 0);
  std::strncpy(reinterpret_cast<char*>(out.data() + start), text, capacity - 1);
}

}  // namespace

// Each entry holds a code, a name, an inclusive minimum and maximum firmware, a payload-size
// method and a handler. 0xFFFF as the maximum means no upper limit. Several codes share one
// handler, which then uses current_code_ to pick the CTD channel.
const std::vector<TagCommand>& TagModel::Table() {
  using M = TagModel;
  constexpr std::uint16_t kAny = 0xFFFF;
  static const std::vector<TagCommand> table = {
      {0x44, "read body", 0, kAny, &M::NoPayload, &M::ReadBody},
      {0x55, "store body", 0, kAny, &M::StoredBodySize, &M::StoreBody},
      {0x56, "version", 0, kAny, &M::NoPayload, &M::Version},
      {0xB0, "reset count", 0, kAny, &M::NoPayload, &M::ResetCount},
      {0x54, "set clock", 0, kAny, &M::SixBytes, &M::SetClock},
      {0xB2, "orientation", 0, kAny, &M::NoPayload, &M::Orientation},
      {0xB4, "accelerometer calibration", 0, kAny, &M::NoPayload, &M::AccelerometerCalibration},
      {0x4F, "snapshot", 0, kAny, &M::NoPayload, &M::Snapshot},
      {0xB9, "extra readout", 139, kAny, &M::NoPayload, &M::ExtraReadout},
      {0xB5, "accelerometer", 209, kAny, &M::NoPayload, &M::LiveAccelerometer},
      {0xB3, "tilt", 66, 208, &M::NoPayload, &M::LiveTilt},
      {0xB8, "extra poll", 139, kAny, &M::NoPayload, &M::ExtraPoll},
      {0x52, "thermistor ohms", 0, kAny, &M::NoPayload, &M::ThermistorOhms},
      {0xBB, "thermistor milliohms", 141, kAny, &M::NoPayload, &M::ThermistorMilliohms},
      {0xBA, "extra thermistor", 0, kAny, &M::NoPayload, &M::ExtraThermistor},
      {0xF4, "flash size", 141, kAny, &M::NoPayload, &M::FlashSize},
      {0xF0, "flash information", 0, 140, &M::NoPayload, &M::FlashInfo},
      {0xF1, "TDR flash information", 84, 140, &M::NoPayload, &M::TdrFlashInfo},
      {0xF3, "flash block", 0, kAny, &M::SixBytes, &M::FlashBlock},
      {0xF2, "erase flash", 0, kAny, &M::NoPayload, &M::EraseFlash},
      {0xC1, "CTD reading", 0, kAny, &M::TwoBytes, &M::CtdReading},
      {0xC8, "CTD sleep", 0, kAny, &M::NoPayload, &M::CtdSleep},
      {0xD1, "CTD pressure gain/offset", 0, kAny, &M::NoPayload, &M::CtdReadGainOffset},
      {0xC6, "CTD temperature gain/offset", 0, kAny, &M::NoPayload, &M::CtdReadGainOffset},
      {0xC7, "CTD conductivity gain/offset", 0, kAny, &M::NoPayload, &M::CtdReadGainOffset},
      {0xD3, "CTD set pressure gain/offset", 0, kAny, &M::FourBytes, &M::CtdSetGainOffset},
      {0xCB, "CTD set temperature gain/offset", 0, kAny, &M::FourBytes, &M::CtdSetGainOffset},
      {0xCC, "CTD set conductivity gain/offset", 0, kAny, &M::FourBytes, &M::CtdSetGainOffset},
      {0xD0, "CTD pressure calibration", 0, kAny, &M::NoPayload, &M::CtdReadCalibration},
      {0xC4, "CTD temperature calibration", 0, kAny, &M::NoPayload, &M::CtdReadCalibration},
      {0xC5, "CTD conductivity calibration", 0, kAny, &M::NoPayload, &M::CtdReadCalibration},
      {0xD4, "CTD fluorescence calibration", 0, kAny, &M::NoPayload, &M::CtdReadCalibration},
      {0xD2, "CTD set pressure calibration", 0, kAny, &M::CalibrationRecordSize,
       &M::CtdSetCalibration},
      {0xCD, "CTD set temperature calibration", 0, kAny, &M::CalibrationRecordSize,
       &M::CtdSetCalibration},
      {0xCE, "CTD set conductivity calibration", 0, kAny, &M::CalibrationRecordSize,
       &M::CtdSetCalibration},
      {0xD6, "CTD set fluorescence calibration", 0, kAny, &M::CalibrationRecordSize,
       &M::CtdSetCalibration},
      {0xE0, "GPS snapshot", 0, kAny, &M::OneByte, &M::GpsSnapshot},
      {0xE1, "GPS result", 0, kAny, &M::NoPayload, &M::GpsResult},
      {0xE7, "GPS on", 0, kAny, &M::NoPayload, &M::GpsOn},
      {0xE8, "GPS off", 0, kAny, &M::NoPayload, &M::GpsOff},
  };
  return table;
}

TagModel::TagModel(TagConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      started_(std::chrono::steady_clock::now()),
      body_(DefaultBody()) {
  // Whole milliseconds. Setting the calibration gravity to the resting vector means the first
  // calibration read reports the tag as it lies.
  clock_offset_ms_ = std::llround(config_.clock_offset_s * 1000);
  calibration_gravity_ = RestingGravity();
  // An empty configured text is built from the firmware number, so 213 gives the fixed prefix
  // followed by 213.
  version_text_ = config_.version_text.empty()
                      ? "Pelarn v" + std::to_string(config_.firmware_version)
                      : config_.version_text;
  auto flash = BuildFlash(config_.seed, kPageSize, kTdrFirstPage, kDebugFirstPage, kDebugEndPage);
  flash_ = std::move(flash.image);
  tdr_used_ = flash.tdr_used;
  debug_used_ = flash.debug_used;
  // Every CTD channel starts with gain 100 and offset 0.
  for (auto& channel : ctd_gain_offset_) channel = {100, 0};
  // Each record starts with byte 0 set to 15 and the float at byte 1 + 4 * 4 = 17 set to 1.0. All
  // other bytes are zero until CtdSetCalibration writes 25 new bytes.
  for (auto& record : ctd_calibration_) {
    record.fill(0);
    record[0] = 15;
    PutF32(record.data() + 1 + 4 * 4, 1.0f);  // c1: counts as they are
  }
}

const TagCommand* TagModel::Find(std::uint8_t code) const {
  for (const auto& command : Table()) {
    // Returns the first entry whose code matches and whose inclusive range holds the firmware. For
    // example, tilt (0xB3) answers only from 66 to 208, so the default firmware 213 gets nullptr
    // for it.
    if (command.code == code && config_.firmware_version >= command.min_firmware &&
        config_.firmware_version <= command.max_firmware)
      return &command;
  }
  return nullptr;
}

void TagModel::set_body_number(std::uint16_t number) {
  PutU16(body_.data() + 6, number);
}

// The snapshot grew with the tag: clock, sensors and wet/dry first; then body
// number, odometer and battery; then the firmware version; then the light
// sensor, 32 bits wide until 149 made it 16 and 153 put the sensor's
// temperature in the freed bytes.
std::size_t TagModel::SnapshotLength(std::uint16_t firmware) {
  // For example, firmware 213 gives 32 bytes, 150 gives 30, 99 gives 28 and 10 gives 20.
  if (firmware < 16) return 20;
  if (firmware < 40) return 26;
  if (firmware < 100) return 28;
  if (firmware >= 149 && firmware < 153) return 30;
  return 32;
}

bool TagModel::LoadBody(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file must be exactly kBodySize bytes and start with "BODY". A missing file reads as zero
  // bytes and fails, and on any failure body_ stays as it was.
  if (bytes.size() != kBodySize || std::memcmp(bytes.data(), "BODY", 4) != 0) return false;
  std::copy(bytes.begin(), bytes.end(), body_.begin());
  return true;
}

bool TagModel::SaveBody(const std::string& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(body_.data()), kBodySize);
  // False if the file could not be opened or the write failed.
  return static_cast<bool>(file);
}

// ---- helpers

Bytes TagModel::Checked(Bytes data) const {
  // The checksum covers every byte before it and is appended as the last byte.
  data.push_back(FrameChecksum(data.data(), data.size()));
  return data;
}

// Newer firmware answers a changing command with one byte; older firmware with text.
Bytes TagModel::Ack(bool applicable, const char* old_firmware_text) const {
  // Firmware 200 and later answers with one byte. Older firmware answers with text and a checksum
  // but no terminator, so firmware 150 answers an erase with "Flash erased OK" and then the
  // checksum.
  if (config_.firmware_version >= 200) return Checked({applicable ? kAck : kNotApplicable});
  const char* text = applicable ? old_firmware_text : "N/A";
  return Checked(Bytes(text, text + std::strlen(text)));
}

double TagModel::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

double TagModel::Noise(double amplitude) {
  // Zero, negative and NaN amplitudes all return 0 without a draw, so they leave the random
  // sequence unchanged.
  if (!(amplitude > 0)) return 0;
  return std::uniform_real_distribution<double>(-amplitude, amplitude)(random_);
}

std::array<std::uint8_t, 6> TagModel::ClockBytes() const {
  // The six bytes are hundredths, second, minute and hour in BCD, then the day in BCD with the
  // year mod 4 in bits 6 and 7, then the month in BCD with the weekday in bits 5 to 7. For
  // example, month 12 on weekday 3 gives 0x12 | 0x60 = 0x72. tm_year counts from 1900, a multiple
  // of 4, so tm_year % 4 is the year mod 4.
  const std::int64_t ms = SystemMs() + clock_offset_ms_;
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  return {Bcd(static_cast<unsigned>(ms % 1000 / 10)),
          Bcd(static_cast<unsigned>(t.tm_sec)),
          Bcd(static_cast<unsigned>(t.tm_min)),
          Bcd(static_cast<unsigned>(t.tm_hour)),
          static_cast<std::uint8_t>(Bcd(static_cast<unsigned>(t.tm_mday)) | (t.tm_year % 4) << 6),
          static_cast<std::uint8_t>(Bcd(static_cast<unsigned>(t.tm_mon + 1)) | t.tm_wday << 5)};
}

std::size_t TagModel::StoredBodySize() const {
  // The table's payload size for store body and StoreBody's copy both call this, so the bytes read
  // match the bytes copied.
  return config_.firmware_version < 66 && version_text_ != "Pelarn v66" ? 256 : kBodySize;
}

// ---- body, version, clock

Bytes TagModel::ReadBody(const std::uint8_t*) {
  const std::uint16_t fw = config_.firmware_version;
  // Firmware above 152 sends kBodySize bytes, firmware 66 to 152 sends 512 and firmware under 66
  // sends 256.
  const std::size_t size = fw > 152 ? kBodySize : fw < 66 ? 256 : 512;
  return Checked(Bytes(body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(size)));
}

Bytes TagModel::StoreBody(const std::uint8_t* payload) {
  // A payload without the "BODY" magic leaves body_ unchanged but is still answered.
  const bool valid = std::memcmp(payload, "BODY", 4) == 0;
  if (valid) {
    std::copy(payload, payload + StoredBodySize(), body_.begin());
    // Written only when a body file is set, and SaveBody's result is ignored.
    if (!body_file_.empty()) SaveBody(body_file_);
  }
  const std::uint16_t fw = config_.firmware_version;
  if (fw >= 200) return Checked({valid ? kAck : kRefused});
  const char* answer = valid ? "Stored OK" : "Bad body";
  Bytes text;
  // Firmware under 108 sends its text padded to 10 bytes with no checksum. Firmware 108 to 199
  // pads it to 16 bytes and adds a checksum.
  AppendText(text, answer, fw < 108 ? 10 : 16);
  return fw < 108 ? text : Checked(text);
}

Bytes TagModel::Version(const std::uint8_t*) {
  Bytes reply;
  // Five fixed-width fields of 32, 16, 32, 32 and 16 bytes make 128 bytes before the checksum.
  AppendText(reply, version_text_.c_str(), 32);
  AppendText(reply, "P3 T2 S1", 16);
  AppendText(reply, "Virtual tag (morvane-tagsim)", 32);
  std::string options = "TDR";
  if (config_.gps) options += " GPS";
  if (config_.ctd) options += " CTD";
  if (config_.rn42) options += " RN42";
  AppendText(reply, options.c_str(), 32);
  AppendText(reply, "2026-12-01", 16);
  return Checked(reply);
}

Bytes TagModel::ResetCount(const std::uint8_t*) {
  return Checked({reset_count_});
}

Bytes TagModel::SetClock(const std::uint8_t* payload) {
  // Decodes the layout ClockBytes writes. The day mask drops the year bits and the month mask
  // drops the weekday bits. Any byte that is not BCD gives -1 and makes the time invalid.
  const int hundredths = FromBcd(payload[0]), second = FromBcd(payload[1]),
            minute = FromBcd(payload[2]), day = FromBcd(payload[4] & 0x3F),
            month = FromBcd(payload[5] & 0x1F);
  int hour = FromBcd(payload[3] & 0x3F);
  // When both top bits of the hour byte are set, 12 is added, so 0xC3 reads as 3 + 12 = 15.
  if ((payload[3] & 0xC0) == 0xC0) hour += 12;
  const bool valid = hundredths >= 0 && second >= 0 && second < 60 && minute >= 0 && minute < 60 &&
                     hour >= 0 && hour < 24 && day >= 1 && day <= 31 && month >= 1 && month <= 12;
  // An invalid time keeps the old offset, but the tag's current clock is still sent back.
  if (valid) {
    const std::time_t now = static_cast<std::time_t>(SystemMs() / 1000);
    std::tm host{};
    gmtime_r(&now, &host);
    // The tag keeps only the year mod 4, so the year comes from the host's block of four years. A
    // host year of 4k + 1 with year bits 2 gives 4k + 2.
    const int cycle_start = (host.tm_year + 1900) / 4 * 4;
    std::tm set{};
    set.tm_year = cycle_start + (payload[4] >> 6) - 1900;
    set.tm_mon = month - 1;
    set.tm_mday = day;
    set.tm_hour = hour;
    set.tm_min = minute;
    set.tm_sec = second;
    // timegm reads the set time as UTC. The offset then makes later ClockBytes calls report this
    // time as it runs on with the system clock.
    const std::int64_t target = std::int64_t{timegm(&set)} * 1000 + hundredths * 10;
    clock_offset_ms_ = target - SystemMs();
  }
  const auto now = ClockBytes();
  return Bytes(now.begin(), now.end());  // sent without a checksum
}

// ---- sensors

// Gravity in the tag's axes, in g, as it lies at its angle: x along the long
// axis (pointing down as the nose rises), z out of its face.
std::array<double, 3> TagModel::RestingGravity() const {
  const double angle = config_.angle_degrees * kPi / 180;
  // An angle of 0 gives (0, 0, 1), and 90 gives (-1, 0, 0).
  return {-std::sin(angle), 0, std::cos(angle)};
}

Bytes TagModel::Orientation(const std::uint8_t*) {
  // 1000 counts lying flat, 3000 standing on end: linear in the sine of the angle.
  const double raw = 1000 + 2000 * std::sin(config_.angle_degrees * kPi / 180) +
                     Noise(config_.accel_noise);
  Bytes reply(2);
  PutU16(reply.data(), static_cast<std::uint16_t>(std::clamp(std::lround(raw), 0L, 65535L)));
  return Checked(reply);
}

Bytes TagModel::AccelerometerCalibration(const std::uint8_t*) {
  // The technician turns the tag through six faces, and each is read twice:
  // the first answer still holds the reading from before the turn, the second
  // is the settled one. Any other command in between ends the calibration, and
  // the next one starts again from the first face.
  static constexpr double kFaces[6][3] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},
                                          {-1, 0, 0}, {0, 1, 0},  {0, -1, 0}};
  // A new run starts whenever the command before this one was something else. Read 0 reports the
  // resting vector. Each odd read n switches to face n / 2 % 6, and each even read repeats the
  // last gravity. So reads 1 and 2 give +z, reads 3 and 4 give -z, read 11 gives -y, and read 13
  // wraps back to +z.
  if (previous_code_ != kRawAccelerometer) {
    calibration_reads_ = 0;
    calibration_gravity_ = RestingGravity();
  }
  const unsigned read = calibration_reads_++;
  if (read % 2 == 1) {
    const auto& face = kFaces[read / 2 % 6];
    calibration_gravity_ = {face[0], face[1], face[2]};
  }
  Bytes reply(6);
  for (int axis = 0; axis < 3; ++axis) {
    // With the default z zero of 4099 and scale of 257, the +z face reads about 4356 and the -z
    // face about 3842.
    const double counts = config_.accel_zero[axis] +
                          config_.accel_scale[axis] * calibration_gravity_[axis] +
                          Noise(config_.accel_noise);
    PutU16(reply.data() + 2 * axis,
           static_cast<std::uint16_t>(std::clamp(std::lround(counts), 0L, 65535L)));
  }
  return Checked(reply);
}

Bytes TagModel::Snapshot(const std::uint8_t*) {
  const double t = Seconds();
  const std::uint16_t fw = config_.firmware_version;
  // Depth swings between 0.08 and 0.16 over about 44 s. Temperature swings 0.3 around 21.5 over
  // about 565 s.
  const double depth = 0.12 + 0.04 * std::sin(t / 7.0) + Noise(0.01);
  const double temperature = 21.5 + 0.3 * std::sin(t / 90.0) + Noise(0.005);
  const double ln_ppfd = 2.3 + 0.2 * std::sin(t / 30.0) + Noise(0.002);

  Bytes r(32, 0);  // cut to the generation's length below
  const auto clock = ClockBytes();
  std::copy(clock.begin(), clock.end(), r.begin());
  // For example, depth 0.12 gives 8048 here, and 21.5 °C gives 30000 - 900 = 29100 at bytes 8 and
  // 9. The thermistor value is sent in tenths of an ohm.
  PutU16(&r[6], static_cast<std::uint16_t>(std::lround(8000 + depth * 400)));
  PutU16(&r[8], static_cast<std::uint16_t>(std::lround(30000 - (temperature - 20) * 600)));
  PutU16(&r[10], static_cast<std::uint16_t>(std::lround(ThermistorOhmsAt(temperature) * 10)));
  PutU16(&r[12], static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(depth * 100))));
  PutF32(&r[14], static_cast<float>(temperature));
  PutU16(&r[18], static_cast<std::uint16_t>(std::lround(180 + Noise(3))));
  // Copied straight from body bytes 6 and 7, which are already big-endian.
  r[20] = body_[6];
  r[21] = body_[7];
  // The odometer rises by one each minute from 1000, and the battery falls by one count every ten
  // minutes from 3950.
  PutU16(&r[22], static_cast<std::uint16_t>(1000 + static_cast<int>(t / 60)));
  PutU16(&r[24], static_cast<std::uint16_t>(std::lround(3950 - t / 600 + Noise(2))));
  PutU16(&r[26], fw);
  // From firmware 149, ln 2.3 is sent as (2.3 + 14) * 1000 = 16300. Older firmware sends 2.3 *
  // 16384 ≈ 37683 as 32 bits, with the low word at byte 28 and the high word at byte 30.
  if (fw >= 149) {
    PutU16(&r[28], static_cast<std::uint16_t>(std::lround((ln_ppfd + 14.0) * 1000)));
    if (fw >= 153) {
      // In sixteenths of a degree, 1.2 above the water. For example, 21.5 °C gives 22.7 / 0.0625 ≈
      // 363.
      const auto sensor_temp = static_cast<std::int16_t>(std::lround((temperature + 1.2) / 0.0625));
      PutU16(&r[30], static_cast<std::uint16_t>(sensor_temp));
    }
  } else {
    const auto value = static_cast<std::uint32_t>(std::lround(ln_ppfd * 16384));
    PutU16(&r[28], static_cast<std::uint16_t>(value & 0xFFFF));
    PutU16(&r[30], static_cast<std::uint16_t>(value >> 16));
  }
  // A configured length overrides the generation's length. A longer length pads with zeros and a
  // shorter one cuts fields off, so firmware 30 keeps 26 bytes and loses the version and light
  // fields.
  r.resize(config_.snapshot_bytes > 0 ? config_.snapshot_bytes : SnapshotLength(fw), 0);
  return Checked(r);
}

Bytes TagModel::ExtraReadout(const std::uint8_t*) {
  Bytes r(12, 0);
  if (!config_.extra_channel) return Checked(r);
  // Byte 0 marks whether the reading is valid. With no extra channel, all twelve bytes are zero.
  r[0] = config_.extra_invalid ? 0 : 1;
  PutU16(&r[4], static_cast<std::uint16_t>(std::lround(31000 + Noise(20))));
  PutU16(&r[6], static_cast<std::uint16_t>(std::lround(120 + Noise(4))));
  PutU16(&r[10], static_cast<std::uint16_t>(std::lround(40 + Noise(2))));
  return Checked(r);
}

Bytes TagModel::ExtraPoll(const std::uint8_t*) {
  // Any answer but 0 and 1 tells the program that there is no such channel.
  if (!config_.extra_channel) return Checked({0xFF});
  const double now = Seconds();
  // Answers 1 only when at least extra_interval_ms has passed since the last 1. With 5000 ms, a 1
  // at time t is followed by 0 for polls at t+1 to t+4 and by 1 at t+5.
  if (now - last_extra_reading_ < config_.extra_interval_ms / 1000.0) return Checked({0});
  last_extra_reading_ = now;
  return Checked({1});
}

Bytes TagModel::LiveAccelerometer(const std::uint8_t*) {
  // 2048 counts per g, zeroed and scaled by the tag itself.
  const auto gravity = RestingGravity();
  const double noise = config_.accel_noise * 8;  // a count of the raw channel is about 8 here
  Bytes r(6);
  for (int i = 0; i < 3; ++i) {
    // At 30°, x is -0.5 * 2048 = -1024 and z is about 1774. Negative values go out as signed
    // 16-bit two's complement through the int16 cast.
    const double counts = std::clamp(gravity[i] * 2048 + Noise(noise), -32768.0, 32767.0);
    PutU16(&r[2 * i], static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(counts))));
  }
  return Checked(r);
}

Bytes TagModel::LiveTilt(const std::uint8_t*) {
  // The axis out of the tag's face, in thousandths of g.
  const double milli_g = RestingGravity()[2] * 1000 + Noise(config_.accel_noise * 2);
  Bytes r(2);
  PutU16(r.data(),
         static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(milli_g))));
  return Checked(r);
}

// A burst of readings after a pause of a few seconds means the technician has
// fitted the next reference resistor: 2740, 4220, 6180 ohms in turn.
// A resistor fitted on purpose (TagConfig::fitted_ohms) takes precedence.
double TagModel::ThermistorReading(int channel) {
  const double now = Seconds();
  // A pause of more than 2 s since that channel's last read moves to the next resistor, wrapping
  // after the third. The two channels time their pauses separately.
  if (now - last_thermistor_read_[channel] > 2.0)
    reference_index_[channel] = (reference_index_[channel] + 1) % 3;
  last_thermistor_read_[channel] = now;
  const double fitted = config_.fitted_ohms[channel];
  const double reference = fitted > 0 ? fitted : kReferenceOhms[reference_index_[channel]];
  // The chosen reference goes through MeasuredOhms, and then noise of up to thermistor_noise is
  // added.
  return MeasuredOhms(reference) + Noise(config_.thermistor_noise);
}

// True once the channels have gone silent (TagConfig::thermistor_fail_after).
bool TagModel::ThermistorFailed() {
  const long long limit = config_.thermistor_fail_after;
  // The counter moves only when a limit is set, and all three thermistor commands share it. A
  // limit of 3 answers three readings and then stays silent. A limit of 0 is silent from the first
  // reading.
  return limit >= 0 && thermistor_readings_++ >= limit;
}

Bytes TagModel::ThermistorOhms(const std::uint8_t*) {
  // An empty reply sends nothing at all.
  if (ThermistorFailed()) return {};
  Bytes r(2);
  PutU16(r.data(), static_cast<std::uint16_t>(std::lround(ThermistorReading(0))));
  return Checked(r);
}

Bytes TagModel::ThermistorMilliohms(const std::uint8_t*) {
  if (ThermistorFailed()) return {};
  Bytes r(4);
  // For example, 2740.3 ohms is sent as 2740300.
  PutU32(r.data(), static_cast<std::uint32_t>(std::lround(ThermistorReading(0) * 1000)));
  return Checked(r);
}

Bytes TagModel::ExtraThermistor(const std::uint8_t*) {
  if (ThermistorFailed()) return {};
  Bytes r(2);
  PutU16(r.data(), static_cast<std::uint16_t>(std::lround(ThermistorReading(1))));
  return Checked(r);
}

// ---- flash

Bytes TagModel::FlashSize(const std::uint8_t*) {
  // 38 bytes: the debug area at bytes 0 to 11, the page size at 12, two fixed words at 14 and 16,
  // and the TDR area from 22 as the used byte count, the first page and the end page. The end page
  // is rounded up, so with 256-byte pages 600 used bytes take 3 pages.
  Bytes r(38, 0);
  PutU32(&r[0], debug_used_);
  PutU32(&r[4], kDebugFirstPage);
  PutU32(&r[8], kDebugEndPage);
  PutU16(&r[12], kPageSize);
  PutU16(&r[14], 0x0101);
  PutU16(&r[16], 0x0101);
  PutU16(&r[18], 0);
  PutU32(&r[22], tdr_used_);
  PutU32(&r[26], kTdrFirstPage);
  PutU32(&r[30], kTdrFirstPage + (tdr_used_ + kPageSize - 1) / kPageSize);
  return Checked(r);
}

Bytes TagModel::FlashInfo(const std::uint8_t*) {
  // Firmware under 87 gets 10 bytes without the two fixed words. Firmware 87 to 140 gets 18 bytes,
  // with the last four left zero.
  Bytes r(config_.firmware_version < 87 ? 10 : 18, 0);
  PutU32(&r[0], debug_used_);
  PutU16(&r[4], kDebugFirstPage);
  PutU16(&r[6], kDebugEndPage);
  PutU16(&r[8], kPageSize);
  if (r.size() == 18) {
    PutU16(&r[10], 0x0101);
    PutU16(&r[12], 0x0101);
  }
  return Checked(r);
}

Bytes TagModel::TdrFlashInfo(const std::uint8_t*) {
  Bytes r(16, 0);
  PutU32(&r[0], tdr_used_);
  PutU16(&r[4], kTdrFirstPage);
  PutU16(&r[6],
         static_cast<std::uint16_t>(kTdrFirstPage + (tdr_used_ + kPageSize - 1) / kPageSize));
  return Checked(r);
}

Bytes TagModel::FlashBlock(const std::uint8_t* payload) {
  const std::uint32_t address = GetU32(payload);
  const std::uint16_t count = GetU16(payload + 4);
  // A request the flash cannot serve goes unanswered.
  if (count == 0 || count > 256 || std::uint64_t{address} + count > flash_.size()) return {};
  return Checked(Bytes(flash_.begin() + address, flash_.begin() + address + count));
}

Bytes TagModel::EraseFlash(const std::uint8_t*) {
  // Only the TDR area onward is erased, and the buffer pages before it keep their bytes. Zeroing
  // both counts makes the info commands report empty areas.
  std::fill(flash_.begin() + std::size_t{kTdrFirstPage} * kPageSize, flash_.end(), 0xFF);
  tdr_used_ = 0;
  debug_used_ = 0;
  return Ack(true, "Flash erased OK");
}

// ---- CTD

int TagModel::CtdChannel(std::uint8_t code) const {
  // The gain/offset and calibration codes map to pressure, temperature or conductivity. Any other
  // code maps to 3.
  switch (code) {
    case 0xD1:
    case 0xD3:
    case 0xD0:
    case 0xD2:
      return 0;  // pressure
    case 0xC6:
    case 0xCB:
    case 0xC4:
    case 0xCD:
      return 1;  // temperature
    case 0xC7:
    case 0xCC:
    case 0xC5:
    case 0xCE:
      return 2;  // conductivity
    default:
      return 3;  // fluorescence
  }
}

Bytes TagModel::CtdReading(const std::uint8_t* payload) {
  // A tag without a CTD, or with failing readings, answers with checked text starting with '*'.
  if (!config_.ctd) return Checked(Bytes{'*', 'N', 'o', ' ', 'C', 'T', 'D'});
  if (config_.ctd_reading_fails) return Checked(Bytes{'*', 'F', 'a', 'i', 'l'});
  ctd_awake_ = true;
  const std::uint8_t mask = payload[0];
  const bool calibrated = payload[1] != 0;
  // Mask bits 0x01, 0x02 and 0x80 select the first three fields. An unselected field is 0 and
  // draws no noise, so the mask changes later random values. Field four is always 250, field five
  // is the calibrated flag and the last field comes from bit 0x04. For example, mask 0x03
  // uncalibrated gives about "1200,3400,0,250,0,0.0000".
  const auto counts = [&](std::uint8_t bit, double value) {
    return (mask & bit) ? static_cast<unsigned>(std::lround(value + Noise(3))) : 0u;
  };
  char text[100];
  std::snprintf(text, sizeof text, "%u,%u,%u,%u,%u,%.4f", counts(0x01, 1200), counts(0x02, 3400),
                counts(0x80, 5600), 250u, calibrated ? 1u : 0u,
                (mask & 0x04) ? 0.5 + Noise(0.01) : 0.0);
  return Checked(Bytes(text, text + std::strlen(text)));
}

Bytes TagModel::CtdSleep(const std::uint8_t*) {
  ctd_awake_ = false;
  // A tag without a CTD answers not applicable, or "N/A" on older firmware.
  return Ack(config_.ctd, "CT sleep OK");
}

Bytes TagModel::CtdReadGainOffset(const std::uint8_t*) {
  // Without a CTD nothing is sent.
  if (!config_.ctd) return {};
  const auto& channel = ctd_gain_offset_[CtdChannel(current_code_)];
  Bytes r(4);
  PutU16(&r[0], channel[0]);
  PutU16(&r[2], channel[1]);
  return Checked(r);
}

Bytes TagModel::CtdSetGainOffset(const std::uint8_t* payload) {
  if (config_.ctd)
    ctd_gain_offset_[CtdChannel(current_code_)] = {GetU16(payload), GetU16(payload + 2)};
  return Ack(config_.ctd, "Gain/offset OK");
}

Bytes TagModel::CtdReadCalibration(const std::uint8_t*) {
  if (!config_.ctd) return {};
  const auto& record = ctd_calibration_[CtdChannel(current_code_)];
  return Checked(Bytes(record.begin(), record.end()));
}

Bytes TagModel::CtdSetCalibration(const std::uint8_t* payload) {
  // Copies 25 payload bytes over the start of the chosen channel's record.
  if (config_.ctd)
    std::copy(payload, payload + 25, ctd_calibration_[CtdChannel(current_code_)].begin());
  return Ack(config_.ctd, "Cal OK");
}

// ---- GPS

Bytes TagModel::GpsOn(const std::uint8_t*) {
  // Acknowledged even when no GPS is configured, but the receiver is powered only when one is.
  gps_powered_ = config_.gps;
  return Checked({kAck});
}

Bytes TagModel::GpsOff(const std::uint8_t*) {
  gps_powered_ = false;
  gps_busy_ = false;
  return Checked({kAck});
}

Bytes TagModel::GpsSnapshot(const std::uint8_t* payload) {
  // The checks run in order: no GPS gives an error, no power gives 0x00, and then any configured
  // start fault. None of these sets gps_busy_, so a later result request answers 0x00.
  if (!config_.gps) return Checked({kGpsError});
  if (!gps_powered_) return Checked({kGpsNoAnswer});
  switch (config_.gps_start) {
    case TagConfig::GpsStart::kBusy:
      return Checked({kGpsBusy});
    case TagConfig::GpsStart::kFastlocError:
      return Checked({kGpsError});
    case TagConfig::GpsStart::kGarbled:
      return Checked({0x5A});
    case TagConfig::GpsStart::kStarted:
      break;
  }
  gps_mode_ = payload[0];
  gps_busy_ = true;
  // Taking the larger of the two bounds as high keeps the range valid if they are reversed. The
  // defaults make the result ready 3 to 7 s later.
  const unsigned low = config_.gps_min_ms, high = std::max(config_.gps_min_ms, config_.gps_max_ms);
  gps_ready_at_ = Seconds() + std::uniform_int_distribution<unsigned>(low, high)(random_) / 1000.0;
  return Checked({kGpsStarted});
}

Bytes TagModel::GpsResult(const std::uint8_t*) {
  // No pending snapshot gives 0x00, and a snapshot not yet ready gives busy. gps_busy_ is cleared
  // before the processing-error check, so asking again after an error gives 0x00.
  if (!gps_busy_) return Checked({kGpsNoAnswer});
  if (Seconds() < gps_ready_at_) return Checked({kGpsBusy});
  gps_busy_ = false;
  if (config_.gps_processing_error) return Checked({kGpsError});

  Bytes result(kGpsResultSize, 0);
  const std::int64_t ms = SystemMs() + clock_offset_ms_;
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  result[1] = static_cast<std::uint8_t>(t.tm_sec);
  result[2] = static_cast<std::uint8_t>(t.tm_min);
  result[3] = static_cast<std::uint8_t>(t.tm_hour);
  result[4] = static_cast<std::uint8_t>(t.tm_mday);
  result[5] = static_cast<std::uint8_t>(t.tm_mon + 1);
  // Year offset, clamped at 0 for earlier years.
  result[6] = static_cast<std::uint8_t>(std::max(0, t.tm_year + 1900 - 2012));
  result[12] = static_cast<std::uint8_t>(std::lround(24 + Noise(1)));
  result[13] = 17;
  // A configured count is capped at 255 to fit one byte. Any negative count draws 4 to 9.
  const int satellites = config_.gps_satellites >= 0
                             ? std::min(config_.gps_satellites, 255)
                             : std::uniform_int_distribution<int>(4, 9)(random_);
  result[14] = static_cast<std::uint8_t>(satellites);
  result[15] = gps_mode_;
  std::vector<int> numbers(32);
  for (int i = 0; i < 32; ++i) numbers[i] = i + 1;
  // Shuffling the numbers 1 to 32 keeps the satellite numbers within one result distinct.
  std::shuffle(numbers.begin(), numbers.end(), random_);
  // The result has room for 12 records, whatever the count says.
  for (int i = 0; i < std::min(satellites, 12); ++i) {
    // Record i starts at byte 16 + 10 * i. It holds the satellite number at 0, a random word at 2,
    // the strength at 4 and a value from 30 to 45 at 8. Record 12 ends at byte 135.
    std::uint8_t* record = &result[16 + 10 * i];
    record[0] = static_cast<std::uint8_t>(numbers[i]);
    PutU16(record + 2,
           static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 0xFFFF)(random_)));
    const auto strength =
        static_cast<std::uint16_t>(std::uniform_int_distribution<int>(300, 900)(random_));
    record[4] = static_cast<std::uint8_t>(strength & 0xFF);  // low byte first
    record[5] = static_cast<std::uint8_t>(strength >> 8);
    record[8] = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(30, 45)(random_));
  }
  PutU16(&result[136], static_cast<std::uint16_t>(std::lround(1200 + Noise(50))));
  PutU16(&result[138], static_cast<std::uint16_t>(std::lround(300 + Noise(20))));
  PutU16(&result[140], static_cast<std::uint16_t>(std::lround(452 + Noise(10))));

  // The result is cut before its checksum, so the checksum covers only the bytes sent. The reply
  // is two checked frames: the ready byte with its own checksum, then the result with its own.
  result.resize(std::min<std::size_t>(result.size(), config_.gps_result_bytes));
  Bytes reply = Checked({kGpsReady});
  const Bytes body = Checked(std::move(result));
  reply.insert(reply.end(), body.begin(), body.end());
  return reply;
}

}  // namespace morvane::sim
