/*
 * Checks that LoadSiteDefaults fills a SiteDefaults from the settings store, falling back to
 * built-in values for every key that is not stored.
 */
#include "config/site_defaults.h"

#include <gtest/gtest.h>

#include "platform/settings.h"

namespace morvane {
namespace {

TEST(SiteDefaultsTest, StoredValuesOverrideTheDefaults) {
  MemorySettings settings;
  SiteDefaults defaults = LoadSiteDefaults(settings);
  EXPECT_EQ(defaults.ftp_user, "qbfw:cyesdfotccx");
  EXPECT_EQ(defaults.apn_password, "fox");
  EXPECT_EQ(defaults.other_apn_password, "marble");
  EXPECT_EQ(defaults.other_apn, "vbwvkoujho");
  EXPECT_EQ(defaults.other_provider, "66128");

  // A stored empty string still overrides, so OtherApnUser comes back empty. A key that is not
  // stored keeps the value of a default-constructed SiteDefaults.
  settings.values["SiteDefaults/SmsNumber"] = "+15550100";
  settings.values["SiteDefaults/OtherApnUser"] = "";
  defaults = LoadSiteDefaults(settings);
  EXPECT_EQ(defaults.sms_number, "+15550100");
  EXPECT_EQ(defaults.other_apn_user, "");
  EXPECT_EQ(defaults.ftp_server, SiteDefaults().ftp_server);
}

}  // namespace
}  // namespace morvane
