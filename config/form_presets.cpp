/*
 * Builds the control and text lists that the form writes into its controls: NullSettingsTexts for
 * the whole reset and ProviderPresetTexts for the four GPRS controls. Fixed values are literal
 * strings. The upload destinations, provider, APN credentials and Bluetooth passkey come from the
 * SiteDefaults passed in, so a site's overrides reach the form through here.
 */
#include "config/form_presets.h"

#include "config/site_defaults.h"

namespace morvane {

std::vector<ControlText> NullSettingsTexts(std::uint16_t firmware_version,
                                           const SiteDefaults& defaults) {
  // From firmware 141 on, the internal thermistor reference boxes 151 to 153 take tenths of an
  // ohm, so 2740 is written as 27400. The external boxes 309 to 311 keep whole ohms at every
  // version.
  bool tenths = firmware_version >= 141;
  // Box 325 and the Bluetooth serial box 240 are emptied. Numbers typed into the form read an
  // empty text as 0, so 325 reaches the body as 0.
  return {
      {114, "3000"},
      {406, "22.2766"},
      {116, "3"},
      {325, ""},
      {126, "2.0"},
      {291, "10"},
      {368, "0.0"},
      {370, "1.0"},
      {158, "7000"},
      {159, "5000"},
      {161, "3000"},
      {151, tenths ? "27400" : "2740"},
      {152, tenths ? "42200" : "4220"},
      {153, tenths ? "61800" : "6180"},
      {314, "7000"},
      {315, "5000"},
      {317, "3000"},
      {309, "2740"},
      {310, "4220"},
      {311, "6180"},
      {521, "0"},
      {522, "0"},
      {523, "0"},
      {524, "0"},
      {525, "0"},
      {526, "0"},
      {344, "4096"},
      {359, "4096"},
      {369, "4096"},
      {356, "256"},
      {365, "256"},
      {371, "256"},
      {148, "900"},
      {215, "0"},
      {216, "99"},
      {217, "0"},
      {335, "0"},
      {140, "200"},
      {141, "3600"},
      {144, "0"},
      {331, "1"},
      {223, "0"},
      {305, "0"},
      {179, "20"},
      {403, "6"},
      {190, "120"},
      {184, "3"},
      {392, "5"},
      {393, "3"},
      {394, "4"},
      {312, defaults.sms_number},
      {219, defaults.ftp_user},
      {243, defaults.ftp_server},
      {252, defaults.ftp_directory},
      {240, ""},
      {241, defaults.bt_passkey},
      {200, "20"},
      {172, "60"},
      {272, "10"},
      {194, "10"},
      {264, "30"},
      {275, "20"},
      {269, "10"},
      {175, defaults.provider},
      {284, defaults.apn},
      {283, defaults.apn_password},
      {282, defaults.apn_user},
      {379, "1"},
      {380, "10"},
      {381, "15"},
      {382, "3"},
      {296, "8"},
      {297, "16"},
  };
}

std::vector<ControlText> ProviderPresetTexts(ProviderPreset preset, const SiteDefaults& defaults) {
  // Preset V gives the same four values that Null settings uses.
  if (preset == ProviderPreset::V)
    return {{175, defaults.provider},
            {284, defaults.apn},
            {283, defaults.apn_password},
            {282, defaults.apn_user}};
  // Every other preset, which is O, takes the other_* values.
  return {{175, defaults.other_provider},
          {284, defaults.other_apn},
          {283, defaults.other_apn_password},
          {282, defaults.other_apn_user}};
}

}  // namespace morvane
