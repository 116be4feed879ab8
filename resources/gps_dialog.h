#pragma once
// The "GPS testing" dialog (template 311): snapshot tests of the tag's Fastloc
// GPS receiver.

#include "resources/dialog_template.h"

namespace morvane {

inline constexpr int kGpsDialogId = 311;

namespace gps_box {
inline constexpr int kModeNumber = 314;  // edit
inline constexpr int kMaxWait = 128;     // edit, seconds
inline constexpr int kGrab = 327;        // button
inline constexpr int kContinuous = 102;  // check box
inline constexpr int kStatus = 315;
inline constexpr int kSatelliteCount = 307;
inline constexpr int kSatelliteNumbers = 317;
inline constexpr int kPseudoranges = 419;
inline constexpr int kSignalStrengths = 319;
inline constexpr int kTemperature = 303;
inline constexpr int kFrequencyOffset = 309;
inline constexpr int kNoiseFloor = 321;
inline constexpr int kMax = 323;
inline constexpr int kScaled = 324;  // after "="
// Outside the visible area, without function.
inline constexpr int kStartGps1 = 112;
inline constexpr int kStartGps2 = 113;
}  // namespace gps_box

const DialogTemplate& GpsDialogTemplate();

}  // namespace morvane
