#pragma once
// One-shot commands of the main form: the tag's clock, the orientation
// sensor's two-point calibration, the battery voltage factor, and the RN42
// Bluetooth module in front of the tag.

#include <cstdint>
#include <optional>

#include "monitor/monitor_host.h"

namespace morvane {

// "Set time" (1016): the tag's clock to the PC's UTC time, then its reset count.
void SetTagTime(MonitorContext& context);

// Linear orientation calibration that gives 0 at the horizontal reading and
// 1000 at the vertical one; null unless horizontal < vertical.
struct OrientationCalibration {
  double offset;
  double scaling;
};
std::optional<OrientationCalibration> ComputeOrientation(std::uint16_t vertical,
                                                         std::uint16_t horizontal);

// "Set 0°" (372, vertical) and "Set 90°" (171, horizontal).
void RecordOrientation(MonitorContext& context, int button);

// The battery factor corrected by a multimeter reading; null when either
// voltage is 0 or less.
std::optional<double> CorrectedBatteryFactor(long true_mv, long shown_mv, double factor);

// Battery "Calibrate" (329): asks for the true voltage in dialog 408, corrects
// `Battery_scaling_factor` and saves the body to the tag.
void CalibrateBattery(MonitorContext& context);

// "RN42" (353): command mode, 19200 baud, reboot; then the program disconnects.
void ConfigureRn42(MonitorContext& context);

}  // namespace morvane
