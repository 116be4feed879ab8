// The GPS testing dialog (template 311): the snapshot settings, the Grab
// button and the boxes of the last result. Labels stand beside the boxes the
// program fills.

#include "resources/gps_dialog.h"
#include "resources/template_parts.h"

namespace morvane {
namespace {

using namespace template_parts;

// The ids come from gps_box; the result section and the off-screen buttons are separate groups so
// each can carry its own layout flags.
DialogTemplate Build() {
  using namespace gps_box;
  DialogTemplate d;
  d.id = kGpsDialogId;
  d.caption = "GPS testing";

  d.header = {
      Label("Mode number", 0, 0),
      C(kModeNumber, K::Edit, "", 0, 1),
      Label("Max wait", 0, 2),
      C(kMaxWait, K::Edit, "", 0, 3),
      Label("s", 0, 4),
      C(kGrab, K::Button, "Grab", 1, 1),
      C(kContinuous, K::CheckBox, "Continuous", 1, 3, 2),
      Label("Status:", 2, 0),
      Value(kStatus, 2, 1, 4),
  };

  GroupSpec result;
  // A Static box with no caption makes a section without a frame; AllControls then lists only its
  // controls, not the box.
  result.box = C(kNoId, K::Static, "", 0, 0);  // no box: the result rows
  result.controls = {
      Label("No. of satellites", 0, 0),
      Value(kSatelliteCount, 0, 1),
      Label("Satellite numbers", 1, 0),
      Value(kSatelliteNumbers, 1, 1, 5),
      Label("Pseudoranges", 2, 0),
      Value(kPseudoranges, 2, 1, 5),
      Label("Signal strengths", 3, 0),
      Value(kSignalStrengths, 3, 1, 5),
      Label("Temperature", 4, 0),
      Value(kTemperature, 4, 1),
      Label("fOffset", 4, 2),
      Value(kFrequencyOffset, 4, 3),
      Label("Noise floor", 5, 0),
      Value(kNoiseFloor, 5, 1),
      Label("Max", 5, 2),
      Value(kMax, 5, 3),
      Label("=", 5, 4),
      Value(kScaled, 5, 5),
  };
  d.groups.push_back(std::move(result));

  GroupSpec unused;
  unused.box = C(kNoId, K::Static, "", 0, 0);
  // These two buttons lie outside the visible area, yet they keep their ids, so the program can
  // still address them.
  unused.beyond_edge = true;
  unused.controls = {
      C(kStartGps1, K::Button, "Start GPS", 0, 0),
      C(kStartGps2, K::Button, "Start GPS", 0, 1),
  };
  d.groups.push_back(std::move(unused));
  return d;
}

}  // namespace

// Built on first use and kept for the whole run, like the other dialog templates.
const DialogTemplate& GpsDialogTemplate() {
  static const DialogTemplate dialog = Build();
  return dialog;
}

}  // namespace morvane
