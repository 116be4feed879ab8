/*
 * Runs the six-position accelerometer calibration. CalibrateAccelerometer prompts for each
 * position, and ReadPosition fills the readings kept in the monitor state. FitAccelerometer then
 * minimises AccelerometerObjective from fixed starting values, and AccelerometerResultText shows
 * the result for approval. On approval the six rounded parameters go into the body record and onto
 * the form, and Save is pressed through the host's dispatcher.
 */
#include "monitor/accelerometer_calibration.h"

#include <cmath>

#include "config/body_fields.h"
#include "config/body_form.h"
#include "config/body_record.h"
#include "config/c_number.h"
#include "link/tag_link.h"
#include "monitor/monitor_boxes.h"
#include "platform/format_text.h"
#include "monitor/wire_numbers.h"
#include "platform/ui_port.h"

namespace morvane {
namespace {

constexpr std::uint16_t kCalibrationFirmware = 209;
constexpr std::uint8_t kRawAccelerometer = 0xB4;
constexpr int kIdleReads = 5;
constexpr int kPositions = 6;

constexpr AccelerometerParameters kStart = {4096, 4096, 4096, 256, 256, 256};
constexpr double kSteps[6] = {2, 2, 2, 1, 1, 1};
constexpr bool kFree[6] = {true, true, true, true, true, true};
constexpr double kTolerance = 0.0001;
constexpr int kMaxEvaluations = 500;

// Pairs each fitted parameter with the body field that stores it and the form control that shows
// it. The table's order must match the parameter array's order.
struct StoredParameter {
  BodyField field;
  int control;
};
// In parameter order.
const StoredParameter kStored[6] = {
    {body::acc_x_zero, 344},         {body::acc_y_zero, 359},
    {body::acc_z_zero, 369},         {body::acc_x_clicks_per_g, 356},
    {body::acc_y_clicks_per_g, 365}, {body::acc_z_clicks_per_g, 371},
};

// The tag may answer late, so each position is read twice and only the second
// answer counts. False when that answer was not a full reading.
bool ReadPosition(TagLink& link, AccelerometerReadings& readings, int position) {
  std::array<std::uint8_t, 6> reply{};
  link.SendCommand(kRawAccelerometer);
  link.ReceiveReply(reply.data(), reply.size(), true, kIdleReads);
  link.SendCommand(kRawAccelerometer);
  // After a short second reply, the earlier values for this position stay in the readings.
  if (link.ReceiveReply(reply.data(), reply.size(), true, kIdleReads) != reply.size()) return false;
  readings.x[position] = WireU16(reply.data());
  readings.y[position] = WireU16(reply.data() + 2);
  readings.z[position] = WireU16(reply.data() + 4);
  return true;
}

}  // namespace

double AccelerometerObjective(const AccelerometerReadings& r, const double* p) {
  double ss = 0;
  for (int i = 0; i < kPositions; ++i) {
    const double gx = (r.x[i] - p[0]) / p[3], gy = (r.y[i] - p[1]) / p[4],
                 gz = (r.z[i] - p[2]) / p[5];
    // Each position's miss is how far the scaled magnitude lies from 1 g. For example, 4352, 4096
    // and 4096 with zeros of 4096 and scales of 256 give (1, 0, 0), a magnitude of 1 and a miss of
    // 0.
    const double miss = std::sqrt(gx * gx + gy * gy + gz * gz) - 1.0;
    ss += miss * miss;
  }
  return ss;
}

AccelerometerFit FitAccelerometer(const AccelerometerReadings& readings) {
  // The evaluation count starts at the 500 limit and is handed to the minimiser by address.
  AccelerometerFit fit{kStart, 0, 0, kMaxEvaluations, kSimplexConverged};
  fit.ss_before = AccelerometerObjective(readings, fit.p.data());
  // Should the minimiser give up before it starts, the result box shows the
  // starting point's sum rather than an undefined one.
  fit.ss_after = fit.ss_before;
  fit.status =
      MinimiseSimplex(&fit.ss_after, fit.p.data(), kSteps, kFree, 6, kTolerance, &fit.evaluations,
                      [&readings](const double* p) { return AccelerometerObjective(readings, p); });
  return fit;
}

std::string AccelerometerResultText(const AccelerometerReadings& r, const AccelerometerFit& f) {
  std::string text = "XYZ input";
  for (int i = 0; i < kPositions; ++i)
    text += FormatText("\n%u %u %u", unsigned{r.x[i]}, unsigned{r.y[i]}, unsigned{r.z[i]});
  text += FormatText(
      "\nSS=%.6g -> %.6g\n%d evals\nZero XYZ %.1f %.1f %.1f\nScale XYZ %.1f %.1f %.1f", f.ss_before,
      f.ss_after, f.evaluations, f.p[0], f.p[1], f.p[2], f.p[3], f.p[4], f.p[5]);
  return text;
}

void CalibrateAccelerometer(MonitorContext& c) {
  // Below firmware 209 the button does nothing, not even a prompt.
  if (c.link.FirmwareVersion() < kCalibrationFirmware) return;
  // A paused monitor is restarted for the calibration and paused again at the end.
  const bool was_paused = c.state.paused;
  if (was_paused) c.host.Click(box::kPauseButton);

  bool cancelled = false;
  for (int position = 0; position < kPositions && !cancelled; ++position) {
    const int answer =
        c.ui.MessageBox(FormatText("Put tag in position %d", position + 1), "Position tag",
                        MessageIcon::Information, MessageButtons::OkCancel);
    // Cancel at any prompt ends the loop and skips the fit. Positions already read stay in the
    // state.
    if (answer == kAnswerCancel)
      cancelled = true;
    else
      ReadPosition(c.link, c.state.calibration_readings, position);
  }

  if (!cancelled) {
    const AccelerometerFit fit = FitAccelerometer(c.state.calibration_readings);
    const int answer =
        c.ui.MessageBox(AccelerometerResultText(c.state.calibration_readings, fit),
                        "Accept Result?", MessageIcon::Question, MessageButtons::OkCancel);
    if (answer == kAnswerOk) {
      for (int i = 0; i < 6; ++i) {
        // Rounds to the nearest count: 4101.6 + 0.5 = 4102.1, which truncates to 4102.
        const auto value = static_cast<std::uint16_t>(TruncateToInteger(fit.p[i] + 0.5));
        c.body.PutU16(kStored[i].field, value);
        c.body_form.ShowField(kStored[i].control);
      }
      // Save is pressed only after all six fields are in the body record and on the form.
      c.host.Click(box::kSaveButton);
    }
  }

  // Pressing Pause again restores the paused state the calibration began with.
  if (was_paused) c.host.Click(box::kPauseButton);
}

}  // namespace morvane
