#pragma once
// The workshop's own values that the program puts into a tag: the default
// destinations for the tag's uploads, the GPRS provider presets and the
// Bluetooth passkey of "Null settings". A site overrides any of them in the
// settings store ("SiteDefaults/<name>"); what is missing there takes the value
// below.

#include <string>

namespace morvane {

class Settings;

struct SiteDefaults {
  // Given to empty text fields of a retrieved body and by "Null settings".
  std::string sms_number = "+447700900000";
  std::string ftp_user = "qbfw:cyesdfotccx";
  std::string ftp_server = "192.0.2.10";
  std::string ftp_directory = "test";
  std::string provider = "auto";

  // Provider preset "V", also used by "Null settings".
  std::string apn = "internet";
  std::string apn_user = "web";
  std::string apn_password = "fox";

  // Provider preset "O".
  std::string other_provider = "66128";
  std::string other_apn = "vbwvkoujho";
  std::string other_apn_user = "wapguest";
  std::string other_apn_password = "marble";

  std::string bt_passkey = "8306";
};

// The settings store's values where it has them, the defaults above elsewhere.
SiteDefaults LoadSiteDefaults(Settings& settings);

}  // namespace morvane
