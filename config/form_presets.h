#pragma once
// The texts that "Null settings" and the two GPRS provider presets put into the
// form. Only the controls change; the body follows when the form is read.

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

struct SiteDefaults;

struct ControlText {
  int control;
  std::string text;
};

// Every edit control "Null settings" fills, in the order it fills them. The
// thermistor reference readings are in tenths of an ohm from firmware 141 on.
std::vector<ControlText> NullSettingsTexts(std::uint16_t firmware_version,
                                           const SiteDefaults& defaults);

enum class ProviderPreset { V, O };
// Provider, APN, password and APN user (controls 175, 284, 283, 282).
std::vector<ControlText> ProviderPresetTexts(ProviderPreset preset, const SiteDefaults& defaults);

}  // namespace morvane
