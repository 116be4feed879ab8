#pragma once
// The main form's buttons that belong to the monitor, for the dispatcher.
//
//   181 Pause/Restart            136 332 130  thermistor tests
//   374 accelerometer Calibrate  303 306 307  extra thermistor tests
//   1016 Set time   372 Set 0°   171 Set 90°   329 battery Calibrate   353 RN42
//
// 374 is a form reaction (it runs during a download too, from firmware 209);
// the others are tag commands. All act on a click (code 0) only.

#include <span>

#include "monitor/monitor_host.h"

namespace morvane {

inline constexpr int kAccelerometerCalibrateButton = 374;

// Every id above.
std::span<const int> MonitorCommandIds();
bool IsMonitorCommand(int id);

// Runs the command of `id` when `code` is a click; false for ids that are not
// the monitor's.
bool RunMonitorCommand(MonitorContext& context, int id, int code);

}  // namespace morvane
