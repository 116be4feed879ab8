#pragma once
// Control ids of the main form's live displays, shared by the monitor's parts.

#include "resources/main_form_ids.h"

namespace morvane::box {

using main_form::kPcTime;
using main_form::kTagTime;
inline constexpr int kDepthAd = 410;
inline constexpr int kTempAd = 204;
inline constexpr int kOhms = 206;
inline constexpr int kDepthMetres = 202;
inline constexpr int kTemperature = 205;
inline constexpr int kWetDry = 117;
inline constexpr int kBodyNumber = main_form::kBodyBox;
inline constexpr int kOdometer = 135;
inline constexpr int kBattery = 262;
using main_form::kFirmwareVersion;
inline constexpr int kLight = 242;
inline constexpr int kHamamatsuTemp = 520;

inline constexpr int kExtraAd = 346;
inline constexpr int kExtraOhms = 348;
inline constexpr int kExtraCelsius = 351;
inline constexpr int kCondAd = 395;
inline constexpr int kConductivity = 399;

inline constexpr int kAccelError = 375;
inline constexpr int kPitch = 373;
inline constexpr int kTilt = 183;  // outside the visible area of the form

inline constexpr int kResetCount = 138;
inline constexpr int kOrientationOffset = 368;
inline constexpr int kOrientationScaling = 370;
inline constexpr int kBatteryFactor = 126;

// Buttons the monitor presses itself.
using main_form::kConnectButton;
using main_form::kPauseButton;
using main_form::kRetrieveButton;
using main_form::kSaveButton;

}  // namespace morvane::box
