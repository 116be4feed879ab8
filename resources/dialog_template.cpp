/*
 * Gives each control kind a display name, flattens a template into one reading-order list that
 * pairs each control with its group, and finds a template by its id among the dialogs the program
 * has.
 */
#include "resources/dialog_template.h"

#include "resources/battery_dialog.h"
#include "resources/ctd_dialog.h"
#include "resources/gps_dialog.h"
#include "resources/progress_dialogs.h"

namespace morvane {

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return "static";
    case ControlKind::Frame: return "frame";
    case ControlKind::Edit: return "edit";
    case ControlKind::ReadOnlyEdit: return "read-only edit";
    case ControlKind::Button: return "button";
    case ControlKind::CheckBox: return "check box";
    case ControlKind::Radio: return "radio";
    case ControlKind::Combo: return "combo box";
    case ControlKind::GroupBox: return "group box";
    case ControlKind::Picture: return "picture";
    case ControlKind::Progress: return "progress bar";
  }
  return "?";
}

// Boxless sections (box kind Static) add only their controls; each group pointer refers into the
// dialog passed in.
std::vector<PlacedControl> AllControls(const DialogTemplate& dialog) {
  std::vector<PlacedControl> all;
  for (const auto& c : dialog.header) all.push_back({&c, nullptr});
  for (const auto& g : dialog.groups) {
    if (g.box.kind == ControlKind::GroupBox) all.push_back({&g.box, &g});
    for (const auto& c : g.controls) all.push_back({&c, &g});
  }
  for (const auto& c : dialog.footer) all.push_back({&c, nullptr});
  return all;
}

// Returns null for an unknown id, so callers must check before use.
const DialogTemplate* FindDialogTemplate(int id) {
  if (id == kMainFormId) return &MainFormTemplate();
  if (id == kBatteryDialogId) return &BatteryDialogTemplate();
  if (id == kTdrProgressDialogId) return &TdrProgressDialogTemplate();
  if (id == kDownloadProgressDialogId) return &DownloadProgressDialogTemplate();
  if (id == kGpsDialogId) return &GpsDialogTemplate();
  if (id == kCtdDialogId) return &CtdDialogTemplate();
  return nullptr;
}

}  // namespace morvane
