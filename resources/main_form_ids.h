#pragma once
// Ids of the main form's controls that several parts of the program address.

namespace morvane::main_form {

inline constexpr int kBodyBox = 108;
inline constexpr int kStatusPane = 1000;
inline constexpr int kTrafficPane = 132;
inline constexpr int kPortStatus = 263;
inline constexpr int kFirmwareVersion = 178;
inline constexpr int kPcTime = 121;
inline constexpr int kTagTime = 122;

inline constexpr int kClearFormButton = 125;
inline constexpr int kRetrieveButton = 1051;
inline constexpr int kSaveButton = 1050;
inline constexpr int kConnectButton = 235;
inline constexpr int kPauseButton = 181;
inline constexpr int kBaud19200 = 415;
inline constexpr int kBaud57600 = 416;

}  // namespace morvane::main_form
