#pragma once
// Reference-resistor tests of the two thermistor channels: a burst of
// resistance readings from the tag, a warning when they are noisy, and their
// rounded mean stored in the body field of the resistor, after which the form
// recomputes the fits that depend on it.

#include <cstdint>

#include "monitor/monitor_host.h"

namespace morvane {

enum class ThermistorChannel { Main, Extra };

// `Thermistor reading`: the rounded mean in the units of the channel's body
// fields (tenths of an ohm for the main channel from firmware 141, else whole
// ohms), with the spread of the readings in whole ohms in `spread`. 0 on
// failure, after the message box that says why (none when there is no link).
unsigned ReadThermistor(MonitorContext& context, ThermistorChannel channel, std::uint16_t* spread);

// One of the six test buttons: 136, 332, 130 (main) and 303, 306, 307 (extra).
// False for any other id.
bool IsThermistorTestButton(int id);
void RunThermistorTest(MonitorContext& context, int button);

}  // namespace morvane
