/*
 * Implements a two-point orientation calibration. Each button press reads one raw 16-bit
 * orientation value from the tag and keeps it in shared state as the vertical or horizontal
 * reading. Whenever the two held readings satisfy horizontal < vertical, a linear offset and
 * scaling are written into the body and shown. Every press that gets a reading is logged, together
 * with both raw values and the calibration the body holds afterwards.
 */
#include <array>

#include "config/body_fields.h"
#include "config/body_form.h"
#include "config/body_record.h"
#include "link/connection.h"
#include "link/tag_link.h"
#include "monitor/monitor_boxes.h"
#include "monitor/tag_settings.h"
#include "platform/format_text.h"
#include "monitor/wire_numbers.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {
constexpr std::uint8_t kReadOrientation = 0xB2;
// Only this button number means vertical; any other number records the horizontal reading.
constexpr int kVerticalButton = 372;
}  // namespace

std::optional<OrientationCalibration> ComputeOrientation(std::uint16_t vertical,
                                                         std::uint16_t horizontal) {
  // Equal readings would divide by zero, and inverted readings would give a negative scaling.
  if (!(horizontal < vertical)) return std::nullopt;
  // Example: vertical 3000 and horizontal 1000 give scaling 0.5 and offset -500, so raw 1000 maps
  // to 0 and raw 3000 maps to 1000.
  const double scaling = 1000.0 / (vertical - horizontal);
  return OrientationCalibration{-(horizontal * scaling), scaling};
}

void RecordOrientation(MonitorContext& c, int button) {
  const bool vertical = button == kVerticalButton;
  Form& form = c.ui.Main();
  // The boxes are refilled only when a new calibration is computed, so they stay empty after a
  // failed read or readings that are out of order.
  form.SetText(box::kOrientationOffset, "");
  form.SetText(box::kOrientationScaling, "");
  if (!c.connection.EnsureConnected()) return;

  std::array<std::uint8_t, 2> reply{};
  c.link.SendCommand(kReadOrientation);
  // The body number is read before the reply so that the failure log can name the tag.
  const std::uint16_t tag = c.body.GetU16(body::body_number);
  if (c.link.ReceiveReply(reply.data(), reply.size(), true, 1) != reply.size()) {
    // Without a reading the calibration keeps what it was; the held reading too.
    c.host.ShowStatus("Orientation: no reading");
    c.host.WriteActionLog(
        "ACTION", tag,
        vertical ? "Vertical orientation: no reading" : "Horiz orientation: no reading");
    return;
  }
  (vertical ? c.state.orientation_vertical : c.state.orientation_horizontal) =
      WireU16(reply.data());

  // One of these is the reading just taken; the other is whatever an earlier press left in state.
  const std::uint16_t v = c.state.orientation_vertical, h = c.state.orientation_horizontal;
  if (const auto fit = ComputeOrientation(v, h)) {
    c.body.PutFloat64(body::orientation_offset, fit->offset);
    c.body.PutFloat64(body::orientation_scaling, fit->scaling);
    c.body_form.ShowField(box::kOrientationOffset);
    c.body_form.ShowField(box::kOrientationScaling);
  }
  // Readings out of order leave the body's calibration, which the log then names.
  const double offset = c.body.GetFloat64(body::orientation_offset),
               scaling = c.body.GetFloat64(body::orientation_scaling);
  c.host.WriteActionLog("ACTION", tag,
                        vertical
                            ? FormatText("Vertical orientation: raw=%u horiz=%u off=%g scale=%g",
                                         unsigned{v}, unsigned{h}, offset, scaling)
                            : FormatText("Horiz orientation: raw=%u vert=%u off=%g scale=%g",
                                         unsigned{h}, unsigned{v}, offset, scaling));
}

}  // namespace morvane
