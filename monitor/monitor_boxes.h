#pragma once
// Control ids of the main form's live displays, shared by the monitor's parts.

namespace morvane::box {

inline constexpr int kPcTime = 121;
inline constexpr int kTagTime = 122;
inline constexpr int kDepthAd = 410;
inline constexpr int kTempAd = 204;
inline constexpr int kOhms = 206;
inline constexpr int kDepthMetres = 202;
inline constexpr int kTemperature = 205;
inline constexpr int kWetDry = 117;
inline constexpr int kBodyNumber = 108;
inline constexpr int kOdometer = 135;
inline constexpr int kBattery = 262;
inline constexpr int kFirmwareVersion = 178;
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
inline constexpr int kPauseButton = 181;
inline constexpr int kRetrieveButton = 1051;
inline constexpr int kSaveButton = 1050;
inline constexpr int kConnectButton = 235;

}  // namespace morvane::box
