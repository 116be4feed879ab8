#pragma once
// The "Valeport CTD configuration" dialog (template 4): readings, gains,
// offsets and calibration polynomials of the tag's CTD sensor.

#include "resources/dialog_template.h"

namespace morvane {

inline constexpr int kCtdDialogId = 4;

namespace ctd_box {
inline constexpr int kSingle = 342;
inline constexpr int kContinuous = 193;
inline constexpr int kCalMode = 1021;  // check box
inline constexpr int kDelay = 444;

// Select check boxes.
inline constexpr int kSelectPressure = 102;
inline constexpr int kSelectTemperature = 104;
inline constexpr int kSelectConductivity = 111;
inline constexpr int kSelectFluorescence = 103;

// Counts and value boxes.
inline constexpr int kPressureCounts = 447;
inline constexpr int kTemperatureCounts = 383;
inline constexpr int kConductivityCounts = 388;
inline constexpr int kPressureValue = 429;
inline constexpr int kTemperatureValue = 384;
inline constexpr int kConductivityValue = 390;
inline constexpr int kFluorescenceValue = 105;

// Gain and offset edits, with their Read and Set buttons.
inline constexpr int kPressureGain = 431;
inline constexpr int kPressureOffset = 432;
inline constexpr int kTemperatureGain = 172;
inline constexpr int kTemperatureOffset = 170;
inline constexpr int kConductivityGain = 167;
inline constexpr int kConductivityOffset = 169;
inline constexpr int kReadPressureGain = 334;
inline constexpr int kSetPressureGain = 349;
inline constexpr int kReadTemperatureGain = 168;
inline constexpr int kSetTemperatureGain = 378;
inline constexpr int kReadConductivityGain = 371;
inline constexpr int kSetConductivityGain = 379;

// Calibration edits, with their Read and Set buttons.
inline constexpr int kPressureCalibration = 233;
inline constexpr int kTemperatureCalibration = 374;
inline constexpr int kConductivityCalibration = 380;
inline constexpr int kFluorescenceCalibration = 108;
inline constexpr int kReadPressureCalibration = 360;
inline constexpr int kSetPressureCalibration = 500;
inline constexpr int kReadTemperatureCalibration = 377;
inline constexpr int kSetTemperatureCalibration = 376;
inline constexpr int kReadConductivityCalibration = 364;
inline constexpr int kSetConductivityCalibration = 402;
inline constexpr int kReadFluorescenceCalibration = 109;
inline constexpr int kSetFluorescenceCalibration = 110;
}  // namespace ctd_box

const DialogTemplate& CtdDialogTemplate();

}  // namespace morvane
