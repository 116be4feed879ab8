/*
 * Builds SiteDefaults from its built-in values and replaces each field for which the settings
 * store has a text under "SiteDefaults/<name>".
 */
#include "config/site_defaults.h"

#include "platform/settings.h"

namespace morvane {
namespace {

void Override(Settings& settings, const char* name, std::string& value) {
  // Only a value the store returns replaces the field; otherwise the member initializer stands.
  if (auto stored = settings.ReadText(std::string("SiteDefaults/") + name)) value = *stored;
}

}  // namespace

// One lookup for each of the 13 fields; the key names spelled out here are the ones a site sets in
// its store.
SiteDefaults LoadSiteDefaults(Settings& settings) {
  SiteDefaults d;
  Override(settings, "SmsNumber", d.sms_number);
  Override(settings, "FtpUser", d.ftp_user);
  Override(settings, "FtpServer", d.ftp_server);
  Override(settings, "FtpDirectory", d.ftp_directory);
  Override(settings, "Provider", d.provider);
  Override(settings, "Apn", d.apn);
  Override(settings, "ApnUser", d.apn_user);
  Override(settings, "ApnPassword", d.apn_password);
  Override(settings, "OtherProvider", d.other_provider);
  Override(settings, "OtherApn", d.other_apn);
  Override(settings, "OtherApnUser", d.other_apn_user);
  Override(settings, "OtherApnPassword", d.other_apn_password);
  Override(settings, "BtPasskey", d.bt_passkey);
  return d;
}

}  // namespace morvane
