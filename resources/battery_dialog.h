#pragma once
// The "Enter true battery voltage" dialog (template 408): the technician types
// the multimeter's reading in millivolts.

#include "resources/dialog_template.h"

namespace morvane {

inline constexpr int kBatteryDialogId = 408;
inline constexpr int kBatteryVoltageEdit = 302;
// The buttons close the dialog with their own ids.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;

const DialogTemplate& BatteryDialogTemplate();

}  // namespace morvane
