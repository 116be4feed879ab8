/*
 * Corrects the battery scaling factor from a multimeter reading. The millivolts typed into a
 * dialog are compared with those the form shows. The factor is scaled by true over shown, stored
 * in the body record, shown on the form and saved by pressing Save.
 */
#include <string>

#include "config/body_fields.h"
#include "config/body_form.h"
#include "config/body_record.h"
#include "config/c_number.h"
#include "monitor/monitor_boxes.h"
#include "monitor/tag_settings.h"
#include "platform/ui_port.h"
#include "resources/battery_dialog.h"

namespace morvane {
namespace {

// The dialog's answer: the typed millivolts on OK (0 when not a number), -1 on
// Cancel.
long AskTrueVoltage(UiPort& ui) {
  Form* dialog = nullptr;
  std::string typed;
  const int closed_by = ui.RunModal(
      kBatteryDialogId, [&dialog](Form& form) { dialog = &form; },
      [&dialog, &typed](int, int) {
        // Every command of the dialog, OK's included, comes before it closes.
        if (dialog) typed = dialog->Text(kBatteryVoltageEdit);
      });
  return closed_by == kAnswerOk ? ParseCLong(typed) : -1;
}

}  // namespace

std::optional<double> CorrectedBatteryFactor(long true_mv, long shown_mv, double factor) {
  // Zero or negative values give no factor, and these include Cancel's -1 and an entry that is not
  // a number. For example, 4200 true, 4000 shown and factor 1.0 give 1.05.
  if (true_mv <= 0 || shown_mv <= 0) return std::nullopt;
  return static_cast<double>(true_mv) * factor / static_cast<double>(shown_mv);
}

void CalibrateBattery(MonitorContext& c) {
  c.host.ShowStatus("Enter multimeter reading in mV: e.g for 4.2V put 4200");
  const long entered = AskTrueVoltage(c.ui);
  const long shown = ParseCLong(c.ui.Main().Text(box::kBattery));
  const auto factor =
      CorrectedBatteryFactor(entered, shown, c.body.GetFloat64(body::Battery_scaling_factor));
  if (!factor) return;
  c.body.PutFloat64(body::Battery_scaling_factor, *factor);
  c.body_form.ShowField(box::kBatteryFactor);
  c.host.Click(box::kSaveButton);
}

}  // namespace morvane
