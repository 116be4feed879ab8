/*
 * Drives the CTD sensor's form: taking readings, and reading and storing each channel's gain,
 * offset and calibration text over the tag link. Four CtdChannel tables tie each channel's form
 * ids to its command bytes, and Command matches a clicked id against each table to pick the
 * action. Each read or store first checks the connection, then sends a command and either reads a
 * reply or waits for an acknowledgment, and reports the outcome on the host's status line. A
 * single reading puts the sensor to sleep afterwards unless continuous mode is on, and closing the
 * dialog sleeps it if continuous mode is still running.
 */
#include "instruments/ctd_dialog.h"

#include <array>
#include <cstdint>
#include <string>

#include "config/c_number.h"
#include "instruments/ctd_text.h"
#include "platform/format_text.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "platform/clock.h"
#include "platform/ui_port.h"
#include "resources/ctd_dialog.h"

namespace morvane {

namespace box = ctd_box;

// One channel of the sensor: its boxes and buttons, and its commands.
struct CtdChannel {
  // Check box whose state adds mask_bit to the reading request.
  int select;
  std::uint8_t mask_bit;
  int counts;  // 0: the channel has no counts box
  int value;
  const char* value_format;
  int gain, offset;
  // Button ids; 0 means the channel has no gain or offset, as for fluorescence.
  int read_gain_offset, set_gain_offset;
  std::uint8_t read_gain_offset_command, set_gain_offset_command;
  int calibration;
  int read_calibration, set_calibration;
  std::uint8_t read_calibration_command, set_calibration_command;
  // Highest coefficients a calibration may use, counted from c0.
  int most_coefficients;
};

namespace {

// Pressure and temperature accept up to 3 coefficients, conductivity and fluorescence 2.
constexpr CtdChannel kPressure{box::kSelectPressure,
                               0x80,
                               box::kPressureCounts,
                               box::kPressureValue,
                               "%.2f",
                               box::kPressureGain,
                               box::kPressureOffset,
                               box::kReadPressureGain,
                               box::kSetPressureGain,
                               0xD1,
                               0xD3,
                               box::kPressureCalibration,
                               box::kReadPressureCalibration,
                               box::kSetPressureCalibration,
                               0xD0,
                               0xD2,
                               3};
constexpr CtdChannel kTemperature{box::kSelectTemperature,
                                  0x02,
                                  box::kTemperatureCounts,
                                  box::kTemperatureValue,
                                  "%.3f",
                                  box::kTemperatureGain,
                                  box::kTemperatureOffset,
                                  box::kReadTemperatureGain,
                                  box::kSetTemperatureGain,
                                  0xC6,
                                  0xCB,
                                  box::kTemperatureCalibration,
                                  box::kReadTemperatureCalibration,
                                  box::kSetTemperatureCalibration,
                                  0xC4,
                                  0xCD,
                                  3};
constexpr CtdChannel kConductivity{box::kSelectConductivity,
                                   0x01,
                                   box::kConductivityCounts,
                                   box::kConductivityValue,
                                   "%.3f",
                                   box::kConductivityGain,
                                   box::kConductivityOffset,
                                   box::kReadConductivityGain,
                                   box::kSetConductivityGain,
                                   0xC7,
                                   0xCC,
                                   box::kConductivityCalibration,
                                   box::kReadConductivityCalibration,
                                   box::kSetConductivityCalibration,
                                   0xC5,
                                   0xCE,
                                   2};
// Fluorescence has no counts box and no gain or offset: its value comes straight from the reading,
// and Command skips its zero button ids.
constexpr CtdChannel kFluorescence{box::kSelectFluorescence,
                                   0x04,
                                   0,
                                   box::kFluorescenceValue,
                                   "%.4f",
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   box::kFluorescenceCalibration,
                                   box::kReadFluorescenceCalibration,
                                   box::kSetFluorescenceCalibration,
                                   0xD4,
                                   0xD6,
                                   2};
// This order sets the order in which mask bits are added to the request and in which Command
// matches ids.
constexpr const CtdChannel* kChannels[] = {&kPressure, &kTemperature, &kConductivity,
                                           &kFluorescence};

constexpr std::uint8_t kReading = 0xC1;
constexpr std::uint8_t kSleep = 0xC8;
// At or above this FirmwareVersion, a store goes out as one framed command with one
// acknowledgment; below it, the raw block is sent twice.
constexpr std::uint16_t kFramedFirmware = 200;
// Two 16-bit values, high byte first: gain, then offset.
constexpr std::size_t kGainOffsetSize = 4;
// Older firmware takes a calibration block twice, with a pause between.
constexpr unsigned kCalibrationRepeatPauseMs = 30;
// Gain and offset edits are read this far.
constexpr std::size_t kGainOffsetChars = 10;

// The initial read presses these, in this order.
constexpr int kInitialReads[] = {
    box::kReadPressureGain,
    box::kReadPressureCalibration,
    box::kReadTemperatureGain,
    box::kReadTemperatureCalibration,
    box::kReadConductivityGain,
    box::kReadConductivityCalibration,
    box::kReadFluorescenceCalibration,
};

// Example: 300 is written as 0x01, 0x2C.
void PutU16(std::uint8_t* p, unsigned value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value);
}

std::uint16_t EditU16(Form& form, int id) {
  // Only the first 10 characters are parsed, and the result keeps its low 16 bits, so 70000
  // becomes 4464.
  return static_cast<std::uint16_t>(ParseCLong(form.Text(id).substr(0, kGainOffsetChars)));
}

}  // namespace

// At start, cal mode and the pressure, temperature and conductivity channels are ticked;
// fluorescence is not.
CtdDialog::CtdDialog(InstrumentContext context, Form& form) : c_(context), form_(form) {
  for (int id :
       {box::kCalMode, box::kSelectPressure, box::kSelectTemperature, box::kSelectConductivity})
    form_.SetChecked(id, true);
  form_.SetChecked(box::kSelectFluorescence, false);
}

void CtdDialog::Shown() {
  if (shown_once_) return;
  shown_once_ = true;
  // Runs only once, pressing the read buttons in kInitialReads order as a user would.
  for (int id : kInitialReads) form_.Click(id);
}

void CtdDialog::Close() {
  if (closed_) return;
  closed_ = true;
  // If continuous mode is still running, the sensor is put to sleep; later calls do nothing.
  if (running_) Sleep();
}

void CtdDialog::Command(int id, int code) {
  // Only clicks act; edits and focus changes are ignored.
  if (code != kClicked) return;
  if (id == box::kSingle) return Single();
  if (id == box::kContinuous) return ToggleContinuous();
  for (const CtdChannel* channel : kChannels) {
    // The zero check keeps fluorescence's empty gain and offset ids from matching.
    if (channel->read_gain_offset != 0 && id == channel->read_gain_offset)
      return ReadGainOffset(*channel);
    if (channel->set_gain_offset != 0 && id == channel->set_gain_offset)
      return SetGainOffset(*channel);
    if (id == channel->read_calibration) return ReadCalibration(*channel);
    if (id == channel->set_calibration) return SetCalibration(*channel);
  }
}

void CtdDialog::Sleep() {
  c_.link.SendCommand(kSleep);
  c_.link.AwaitAck("CT sleep");
}

void CtdDialog::Single() {
  if (!c_.connection.EnsureConnected()) return;
  // Byte 0 is the OR of the ticked channels' bits and byte 1 is 1 in cal mode; with the starting
  // ticks the request is 0x83, 0x01.
  std::uint8_t request[2] = {0, form_.Checked(box::kCalMode) ? std::uint8_t{1} : std::uint8_t{0}};
  for (const CtdChannel* channel : kChannels)
    if (form_.Checked(channel->select)) request[0] |= channel->mask_bit;
  c_.link.SendCommand(kReading, request, sizeof request);

  std::array<std::uint8_t, TagLink::kMaxReply> reply{};
  const std::size_t got = c_.link.ReceiveReply(reply.data(), 0, true, 1);
  std::string text(reinterpret_cast<const char*>(reply.data()), got);
  // Cut at the first NUL; if there is none, the whole reply stays.
  text = text.substr(0, text.find('\0'));
  // Silence is a failed reading too, not a reading of zeros.
  if (got == 0 || text.empty() || text[0] == '*') {
    // Also taken when the reply starts with '*'.
    c_.host.ShowStatus("CT start FAILED");
  } else {
    c_.host.ShowStatus(text);
    // The second message shows the first kCtdReadingChars characters of the reply.
    c_.host.ShowStatus(text.substr(0, kCtdReadingChars));
    const CtdReading reading = ParseCtdReading(text);
    form_.SetText(box::kPressureCounts, FormatText("%u", unsigned{reading.pressure_counts}));
    form_.SetText(box::kTemperatureCounts, FormatText("%u", unsigned{reading.temperature_counts}));
    form_.SetText(box::kConductivityCounts, FormatText("%u", unsigned{reading.conductivity_counts}));
    form_.SetText(box::kDelay, FormatText("%u", unsigned{reading.delay_ms}));
    form_.SetText(box::kFluorescenceValue, FormatText("%.4f", double{reading.fluorescence}));
    const std::pair<const CtdChannel*, std::uint16_t> calibrated[] = {
        {&kPressure, reading.pressure_counts},
        {&kConductivity, reading.conductivity_counts},
        {&kTemperature, reading.temperature_counts}};
    for (const auto& [channel, counts] : calibrated) {
      // An uncalibrated reading shows the word counts instead of a value.
      if (reading.calibrated == 0) {
        form_.SetText(channel->value, "counts");
        continue;
      }
      const long gain = ParseCLong(form_.Text(channel->gain));
      const long offset = ParseCLong(form_.Text(channel->offset));
      form_.SetText(channel->value,
                    gain > 0 ? FormatText(channel->value_format,
                                      (static_cast<double>(counts) - static_cast<double>(offset)) /
                                          static_cast<double>(gain))
                             : std::string("???"));
    }
  }
  // In continuous mode the sensor stays awake between readings.
  if (!running_) Sleep();
}

// Takes no reading itself; it only switches running_ and the button caption, and puts the sensor
// to sleep when stopping.
void CtdDialog::ToggleContinuous() {
  if (running_) {
    Sleep();
    running_ = false;
    c_.host.ShowStatus("CTD stopped");
    form_.SetText(box::kContinuous, "Continuous");
  } else {
    running_ = true;
    c_.host.ShowStatus("CTD is running");
    form_.SetText(box::kContinuous, "Stop");
  }
}

void CtdDialog::ReadGainOffset(const CtdChannel& channel) {
  if (!c_.connection.EnsureConnected()) return;
  form_.SetText(channel.gain, "");
  form_.SetText(channel.offset, "");
  std::string outcome = "Get gain/offset failed";
  // The sensor may answer the first request late: only the second answer counts.
  std::uint8_t reply[kGainOffsetSize] = {};
  c_.link.SendCommand(channel.read_gain_offset_command);
  // If the first answer is short, the second request is not sent and both fields stay empty.
  if (c_.link.ReceiveReply(reply, sizeof reply, true, 1) == sizeof reply) {
    c_.link.SendCommand(channel.read_gain_offset_command);
    if (c_.link.ReceiveReply(reply, sizeof reply, true, 1) == sizeof reply) {
      // Example: reply bytes 0x01 0x2C 0x00 0x64 show gain 300 and offset 100.
      form_.SetText(channel.gain, FormatText("%u", unsigned(reply[0]) << 8 | reply[1]));
      form_.SetText(channel.offset, FormatText("%u", unsigned(reply[2]) << 8 | reply[3]));
      outcome = "Received Gain/Offset OK";
    }
  }
  c_.host.ShowStatus(outcome);
}

void CtdDialog::SetGainOffset(const CtdChannel& channel) {
  if (!c_.connection.EnsureConnected()) return;
  // The command byte, then gain and offset, each high byte first.
  std::uint8_t block[1 + kGainOffsetSize] = {channel.set_gain_offset_command};
  PutU16(&block[1], EditU16(form_, channel.gain));
  PutU16(&block[3], EditU16(form_, channel.offset));
  if (c_.link.FirmwareVersion() >= kFramedFirmware) {
    c_.link.SendCommand(block[0], &block[1], kGainOffsetSize);
    c_.link.AwaitAck("Set Gain/Offset");
    return;
  }
  // For older firmware, the full block is written raw twice, each time waiting for its own
  // acknowledgment, with no pause between.
  c_.link.WriteRaw(block, sizeof block);
  c_.link.AwaitAck("Set Gain/Offset (1)");
  c_.link.WriteRaw(block, sizeof block);
  c_.link.AwaitAck("Set Gain/Offset (2)");
}

void CtdDialog::ReadCalibration(const CtdChannel& channel) {
  if (!c_.connection.EnsureConnected()) return;
  form_.SetText(channel.calibration, "Reading...");
  CtdCalibration record{};
  // As with gain and offset, the first answer is discarded.
  c_.link.SendCommand(channel.read_calibration_command);
  std::size_t got = c_.link.ReceiveReply(record.data(), record.size(), true, 1);
  // A short first answer skips the second request and reports failure.
  if (got == record.size()) {
    c_.link.SendCommand(channel.read_calibration_command);
    got = c_.link.ReceiveReply(record.data(), record.size(), true, 1);
  }
  if (got == record.size()) {
    form_.SetText(channel.calibration, CtdCalibrationText(record));
    c_.host.ShowStatus("Cal string received OK");
  } else {
    c_.host.ShowStatus("Retrieve cal FAILED");
    form_.SetText(channel.calibration, "");
  }
}

void CtdDialog::SetCalibration(const CtdChannel& channel) {
  if (!c_.connection.EnsureConnected()) return;
  // The parser gets the channel's coefficient limit and reports empty, illegal or too-many input.
  const CtdCalibrationEntry entry =
      ParseCtdCalibrationText(form_.Text(channel.calibration), channel.most_coefficients);
  // Empty text stores nothing and reports nothing.
  if (entry.outcome == CtdCalibrationEntry::kEmpty) return;
  if (entry.outcome == CtdCalibrationEntry::kIllegal) {
    c_.host.ShowStatus("Illegal calibration string (format is 15,c5,c4,c3,c2,c1,c0)");
    return;
  }
  // With too many coefficients the user is asked first, and any answer but Yes cancels.
  if (entry.too_many &&
      c_.ui.MessageBox("Store anyway?",
                       FormatText("Too many coefficients. Maximum is %d for this channel",
                              channel.most_coefficients),
                       MessageIcon::Question, MessageButtons::YesNo) != kAnswerYes) {
    c_.host.ShowStatus("Store cal: cancelled");
    return;
  }
  if (c_.link.FirmwareVersion() >= kFramedFirmware) {
    c_.link.SendCommand(channel.set_calibration_command, entry.record.data(), entry.record.size());
    c_.link.AwaitAck("Set Cal");
    return;
  }
  // The command byte followed by the parsed record, written twice with a 30 ms pause between.
  std::array<std::uint8_t, 1 + kCtdCalibrationSize> block{channel.set_calibration_command};
  std::copy(entry.record.begin(), entry.record.end(), block.begin() + 1);
  c_.link.WriteRaw(block.data(), block.size());
  c_.link.AwaitAck("Set Cal (1)");
  c_.clock.SleepMs(kCalibrationRepeatPauseMs);
  c_.link.WriteRaw(block.data(), block.size());
  c_.link.AwaitAck("Set Cal (2)");
}

}  // namespace morvane
