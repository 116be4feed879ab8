/*
 * Runs the reference-resistor test behind each of six buttons. kRows maps a button to its
 * thermistor channel, body field and two display boxes. ReadThermistor sends bursts of read
 * commands over the tag link, chosen by BurstFor from the channel and the firmware version, and
 * reduces the replies to a rounded mean and a spread. RunThermistorTest clears the boxes, stores
 * and shows the result, and reports the outcome in the status pane and action log. Every failure
 * path returns 0, which the caller reads as "no reading".
 */
#include "monitor/thermistor_test.h"

#include <algorithm>
#include <array>
#include <string>

#include "config/body_fields.h"
#include "config/body_form.h"
#include "config/body_record.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "platform/format_text.h"
#include "monitor/wire_numbers.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {

constexpr std::uint16_t kMilliohmFirmware = 141;
constexpr std::uint8_t kReadOhms = 0x52;  // "R"
constexpr std::uint8_t kReadMilliohms = 0xBB;
constexpr std::uint8_t kReadExtraOhms = 0xBA;
constexpr int kIdleReads = 3;
constexpr double kNoisySpread = 4;  // whole ohms

struct Burst {
  std::uint8_t command;
  std::size_t reply_length;
  double ohms_per_count;
  int readings;
  bool discard_first;
  double stored_per_ohm;
  const char* first_reading_error;
};

// The extra channel gets three 2-byte whole-ohm readings on every firmware, with none discarded.
// From firmware 141 the main channel reads 4-byte milliohm counts and stores tenths of an ohm
// (0.001 ohm per count, times 10). For example, a count of 4220500 is 4220.5 ohms, which is stored
// as 42205.
Burst BurstFor(ThermistorChannel channel, std::uint16_t firmware) {
  if (channel == ThermistorChannel::Extra) return {kReadExtraOhms, 2, 1.0, 3, false, 1.0, nullptr};
  if (firmware >= kMilliohmFirmware)
    return {
        kReadMilliohms, 4, 0.001, 20, true, 10.0, "Could not receive thermistor milliohm readings"};
  return {kReadOhms, 2, 1.0, 20, true, 1.0, "Could not receive thermistor ohm readings"};
}

// Returns the number of bytes received. Callers compare it with reply_length to catch a short
// reply.
std::size_t Exchange(TagLink& link, const Burst& burst, std::array<std::uint8_t, 4>& reply) {
  link.SendCommand(burst.command);
  return link.ReceiveReply(reply.data(), burst.reply_length, true, kIdleReads);
}

double Ohms(const Burst& burst, const std::array<std::uint8_t, 4>& reply) {
  // reply_length picks a 32- or 16-bit big-endian decode. The reply array is sized for the larger
  // one.
  const double counts = burst.reply_length == 4 ? WireU32(reply.data()) : WireU16(reply.data());
  return counts * burst.ohms_per_count;
}

// Add 0.5 and truncate, as every rounding of these tests does; values beyond
// the 16-bit fields are reported as such rather than wrapped.
std::uint32_t RoundHalfUp(double value) {
  // The negated test also sends NaN to 0.
  if (!(value >= 0)) return 0;
  // Clamps before the cast, because converting a double beyond the uint32 range is undefined. For
  // example, 42204.6 becomes 42205.1, which truncates to 42205.
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(value + 0.5);
}

// One test button, with the body field it fills, the box that shows that field and the box that
// shows the spread.
struct TestRow {
  int button;
  ThermistorChannel channel;
  BodyField field;
  int field_box;
  int spread_box;
  const char* name;      // status pane
  const char* log_name;  // action log
};

const TestRow kRows[] = {
    {136, ThermistorChannel::Main, body::ohm2740, 151, 313, "2740 ohm", "2740ohm"},
    {332, ThermistorChannel::Main, body::ohm4220, 152, 113, "4220 ohm", "4220ohm"},
    {130, ThermistorChannel::Main, body::ohm6180, 153, 115, "6180 ohm", "6180ohm"},
    {303, ThermistorChannel::Extra, body::ext_ohm2740, 309, 337, "Ext 2740 ohm", "Ext 2740ohm"},
    {306, ThermistorChannel::Extra, body::ext_ohm4220, 310, 338, "Ext 4220 ohm", "Ext 4220ohm"},
    {307, ThermistorChannel::Extra, body::ext_ohm6180, 311, 339, "Ext 6180 ohm", "Ext 6180ohm"},
};

const TestRow* FindRow(int button) {
  for (const TestRow& row : kRows)
    if (row.button == button) return &row;
  return nullptr;
}

}  // namespace

unsigned ReadThermistor(MonitorContext& c, ThermistorChannel channel, std::uint16_t* spread) {
  const Burst burst = BurstFor(channel, c.link.FirmwareVersion());
  std::array<std::uint8_t, 4> reply{};
  // The first exchange of a main-channel burst is thrown away unread. Only a short reply aborts
  // it, and then with the burst's own message.
  if (burst.discard_first && Exchange(c.link, burst, reply) != burst.reply_length) {
    c.ui.MessageBox(burst.first_reading_error, "Communication error", MessageIcon::Exclamation);
    return 0;
  }
  // A false result returns 0 with no message box from this code.
  if (!c.connection.EnsureConnected()) return 0;

  double sum = 0, lowest = 0, highest = 0;
  std::string list;
  for (int i = 0; i < burst.readings; ++i) {
    if (Exchange(c.link, burst, reply) != burst.reply_length) {
      c.ui.MessageBox("Could not receive thermistor readings", "Communication error",
                      MessageIcon::Exclamation);
      return 0;
    }
    const double ohms = Ohms(burst, reply);
    sum += ohms;
    // The first reading seeds both extremes, so the initial zeros never count as a reading.
    lowest = i == 0 ? ohms : std::min(lowest, ohms);
    highest = i == 0 ? ohms : std::max(highest, ohms);
    // Collects every reading for the noise warning.
    list += FormatText(i == 0 ? "%.1f" : ",%.1f", ohms);
  }
  *spread =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(RoundHalfUp(highest - lowest), 65535));
  // The spread comes from whole ohms before scaling, so it is in ohms on both channels. For
  // example, readings from 4218.3 to 4222.9 give 4.6, which rounds to 5 and triggers the warning.
  // A noisy burst still yields its mean.
  if (*spread > kNoisySpread) {
    c.ui.MessageBox(
        FormatText("The values ranged from %.1f to %.1f: %s", lowest, highest, list.c_str()),
        "Noisy data", MessageIcon::Warning);
  }
  // Mean ohms scaled into the units of the body field.
  const double mean = sum / burst.readings * burst.stored_per_ohm;
  const std::uint32_t result = RoundHalfUp(mean);
  if (result > 65535) {
    // The body keeps 16 bits; a wrapped value would pass for a calibration.
    c.ui.MessageBox(FormatText("The mean reading %.1f ohms does not fit the body field",
                               mean / burst.stored_per_ohm),
                    "Thermistor test", MessageIcon::Exclamation);
    return 0;
  }
  return result;
}

bool IsThermistorTestButton(int id) {
  return FindRow(id) != nullptr;
}

void RunThermistorTest(MonitorContext& c, int button) {
  const TestRow* row = FindRow(button);
  if (!row) return;
  Form& form = c.ui.Main();
  // Both boxes are emptied before reading, so a value left from an earlier test is never shown
  // next to this one.
  form.SetText(row->field_box, "");
  form.SetText(row->spread_box, "");
  c.host.Dispatch(row->field_box, kTextEdited);

  std::uint16_t spread = 0;
  const unsigned result = ReadThermistor(c, row->channel, &spread);
  // The body number is read for the action-log entry on both outcomes.
  const std::uint16_t tag = c.body.GetU16(body::body_number);
  if (result == 0) {
    // The reading the body held before the test is still the best one known:
    // put it back, so that a later store cannot write an empty box as 0.
    c.body_form.ShowField(row->field_box);
    c.host.Dispatch(row->field_box, kValueSet);
    c.host.ShowStatus(FormatText("%s test FAILED", row->name));
    c.host.WriteActionLog("ACTION", tag, FormatText("%s test (failed)", row->log_name));
    return;
  }
  // ReadThermistor returns at most 65535 when it succeeds, so this cast keeps every bit.
  c.body.PutU16(row->field, static_cast<std::uint16_t>(result));
  // ShowField runs after PutU16, so the box shows the value just stored.
  c.body_form.ShowField(row->field_box);
  // The spread box is filled only on success and stays empty after a failure.
  form.SetText(row->spread_box, FormatText("%hu", spread));
  c.host.Dispatch(row->field_box, kValueSet);
  c.host.ShowStatus(FormatText("%s test OK", row->name));
  c.host.WriteActionLog("ACTION", tag, FormatText("%s test (success)", row->log_name));
}

}  // namespace morvane
