// The battery calibration dialog (template 408): one edit box for the true
// battery voltage, its unit, and OK/Cancel.

#include "resources/battery_dialog.h"
#include "resources/template_parts.h"

namespace morvane {
namespace {

using namespace template_parts;

DialogTemplate Build() {
  DialogTemplate d;
  d.id = kBatteryDialogId;
  d.caption = "Enter true battery voltage";
  d.header = {
      C(kBatteryVoltageEdit, ControlKind::Edit, "", 0, 0, 2),
      C(kNoId, ControlKind::Static, "mV", 0, 2),
      C(kDialogOk, ControlKind::Button, "OK", 1, 1),
      C(kDialogCancel, ControlKind::Button, "Cancel", 1, 2),
  };
  return d;
}

}  // namespace

const DialogTemplate& BatteryDialogTemplate() {
  static const DialogTemplate dialog = Build();
  return dialog;
}

}  // namespace morvane
