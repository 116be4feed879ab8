#pragma once
// The once-a-second monitor tick and the Pause/Restart button.

#include "monitor/monitor_host.h"

namespace morvane {

// Shows the PC's clock, reads the tag's snapshot, extra channel and
// accelerometer into the monitor boxes, learns the firmware version and
// retrieves the body of a newly plugged tag. Keeps off the line while a
// command runs or monitoring is paused; a re-entry while it runs does nothing.
void RunMonitorTick(MonitorContext& context);

// Button 181: pauses or restarts the readout.
void TogglePause(MonitorContext& context);

}  // namespace morvane
