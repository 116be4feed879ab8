// The CTD configuration dialog (template 4): the reading controls along the
// top, then one row per channel in each of three groups: the live reading,
// gain and offset, and the calibration polynomial.

#include "resources/ctd_dialog.h"
#include "resources/template_parts.h"

namespace morvane {
namespace {

using namespace template_parts;

// The box gets no id (kNoId), so the program never addresses it, and its caption is the group's
// title; beyond_edge and flowing_rows keep their defaults, so the group lies in the visible area
// with aligned columns.
GroupSpec Group(std::string caption, int layout_column, std::vector<ControlSpec> controls) {
  GroupSpec g;
  g.box = C(kNoId, K::GroupBox, std::move(caption), 0, 0);
  g.layout_column = layout_column;
  g.controls = std::move(controls);
  return g;
}

// Assembles the dialog once per program run (see CtdDialogTemplate); the ids come from ctd_box, so
// the code that drives the dialog and this layout share one set of numbers.
DialogTemplate Build() {
  using namespace ctd_box;
  DialogTemplate d;
  d.id = kCtdDialogId;
  d.caption = "Valeport CTD configuration";

  // The acquisition controls sit outside any group, so AllControls reports them with a null group
  // and before every group box.
  d.header = {
      C(kSingle, K::Button, "Single", 0, 0),
      C(kContinuous, K::Button, "Continuous", 0, 1),
      C(kCalMode, K::CheckBox, "CAL mode", 0, 2),
      Label("Delay:", 0, 3),
      Value(kDelay, 0, 4),
      Label("ms", 0, 5),
  };

  // Each sensor has a select check box, a counts box, a value box and a unit label; Fluorescence
  // has a value box but no counts box, so its counts cell stays empty.
  d.groups.push_back(Group("Reading", 0,
                           {
                               Label("Counts", 0, 1),
                               Label("Value", 0, 2),
                               C(kSelectPressure, K::CheckBox, "Pressure", 1, 0),
                               Value(kPressureCounts, 1, 1),
                               Value(kPressureValue, 1, 2),
                               Label("dbar", 1, 3),
                               C(kSelectTemperature, K::CheckBox, "Temperature", 2, 0),
                               Value(kTemperatureCounts, 2, 1),
                               Value(kTemperatureValue, 2, 2),
                               Label("°C", 2, 3),
                               C(kSelectConductivity, K::CheckBox, "Conductivity", 3, 0),
                               Value(kConductivityCounts, 3, 1),
                               Value(kConductivityValue, 3, 2),
                               Label("mS/cm", 3, 3),
                               C(kSelectFluorescence, K::CheckBox, "Fluorescence", 4, 0),
                               Value(kFluorescenceValue, 4, 2),
                               Label("ug/l", 4, 3),
                           }));

  // Only pressure, temperature and conductivity have a gain and offset, each with its own Read and
  // Set buttons; fluorescence has no row here.
  d.groups.push_back(Group("Gain / offset", 0,
                           {
                               Label("Gain", 0, 1),
                               Label("Offset", 0, 2),
                               Label("Pressure", 1, 0),
                               C(kPressureGain, K::Edit, "", 1, 1),
                               C(kPressureOffset, K::Edit, "", 1, 2),
                               C(kReadPressureGain, K::Button, "Read", 1, 3),
                               C(kSetPressureGain, K::Button, "Set", 1, 4),
                               Label("Temperature", 2, 0),
                               C(kTemperatureGain, K::Edit, "", 2, 1),
                               C(kTemperatureOffset, K::Edit, "", 2, 2),
                               C(kReadTemperatureGain, K::Button, "Read", 2, 3),
                               C(kSetTemperatureGain, K::Button, "Set", 2, 4),
                               Label("Conductivity", 3, 0),
                               C(kConductivityGain, K::Edit, "", 3, 1),
                               C(kConductivityOffset, K::Edit, "", 3, 2),
                               C(kReadConductivityGain, K::Button, "Read", 3, 3),
                               C(kSetConductivityGain, K::Button, "Set", 3, 4),
                           }));

  // The group caption shows the format the calibration edits hold: a type followed by six
  // coefficients separated by semicolons; all four sensors, fluorescence included, have a row.
  d.groups.push_back(Group("Calibration (type;c5;c4;c3;c2;c1;c0)", 0,
                           {
                               Label("Pressure", 0, 0),
                               C(kPressureCalibration, K::Edit, "", 0, 1, 2),
                               C(kReadPressureCalibration, K::Button, "Read", 0, 3),
                               C(kSetPressureCalibration, K::Button, "Set", 0, 4),
                               Label("Temperature", 1, 0),
                               C(kTemperatureCalibration, K::Edit, "", 1, 1, 2),
                               C(kReadTemperatureCalibration, K::Button, "Read", 1, 3),
                               C(kSetTemperatureCalibration, K::Button, "Set", 1, 4),
                               Label("Conductivity", 2, 0),
                               C(kConductivityCalibration, K::Edit, "", 2, 1, 2),
                               C(kReadConductivityCalibration, K::Button, "Read", 2, 3),
                               C(kSetConductivityCalibration, K::Button, "Set", 2, 4),
                               Label("Fluorescence", 3, 0),
                               C(kFluorescenceCalibration, K::Edit, "", 3, 1, 2),
                               C(kReadFluorescenceCalibration, K::Button, "Read", 3, 3),
                               C(kSetFluorescenceCalibration, K::Button, "Set", 3, 4),
                           }));
  // All three groups use layout column 0, so they share the window's single column in the order
  // they were pushed.
  return d;
}

}  // namespace

// A function-local static is built on the first call, with initialization guarded by the language,
// and lives to program exit, so pointers from AllControls into it stay valid.
const DialogTemplate& CtdDialogTemplate() {
  static const DialogTemplate dialog = Build();
  return dialog;
}

}  // namespace morvane
