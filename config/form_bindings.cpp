/*
 * Holds two fixed tables that tie form control numbers to body data: edit boxes with their field
 * and value kind, and check boxes, whose last five name an air-test flag bit instead of a field.
 * The lookups scan a table in order and return a pointer into it, or null for an unbound control.
 * TextLimit derives a text box's limit from its binding's field size, and IsSecretControl checks
 * the control against the header's secret list.
 */
#include "config/form_bindings.h"

#include <algorithm>
#include <array>

namespace morvane {
namespace {

using K = ValueKind;
namespace b = body;

// The "Body" box (108) must stay first, since EditBindings promises it. No control number repeats
// here or in the check table, so the first match FindEditBinding returns is the only one. The kind
// decides how FieldToText and TextToField treat the field, so changing a kind changes both the
// shown text and the bits kept.
const std::array kEditBindings{
    EditBinding{108, b::body_number, K::U16},
    EditBinding{1053, b::ptt_decimal_0, K::U32},
    EditBinding{304, b::ptt_hex_0, K::Text},
    EditBinding{111, b::ptt_decimal_1, K::U32},
    EditBinding{110, b::ptt_hex_1, K::Text},
    EditBinding{114, b::bridge_resistance, K::U16},
    EditBinding{406, b::keller_gain, K::Float32},
    EditBinding{116, b::mV_per_bar, K::Float64},
    EditBinding{325, b::keller_max_depth, K::U16},
    EditBinding{126, b::Battery_scaling_factor, K::Float64},
    EditBinding{291, b::wet_dry_threshold, K::U8},
    EditBinding{368, b::orientation_offset, K::Float64},
    EditBinding{370, b::orientation_scaling, K::Float64},
    EditBinding{158, b::therm0, K::Float64},
    EditBinding{159, b::therm10, K::Float64},
    EditBinding{161, b::therm25, K::Float64},
    EditBinding{143, b::therm_h0, K::Float64},
    EditBinding{157, b::therm_h1, K::Float64},
    EditBinding{145, b::therm_h3, K::Float64},
    EditBinding{151, b::ohm2740, K::U16},
    EditBinding{152, b::ohm4220, K::U16},
    EditBinding{153, b::ohm6180, K::U16},
    EditBinding{156, b::ohms_slope, K::Float64},
    EditBinding{155, b::ohms_offset, K::Float64},
    EditBinding{314, b::ext_therm0, K::Float32},
    EditBinding{315, b::ext_therm10, K::Float32},
    EditBinding{317, b::ext_therm25, K::Float32},
    EditBinding{330, b::ext_therm_h0, K::Float64},
    EditBinding{340, b::ext_therm_h1, K::Float64},
    EditBinding{336, b::ext_therm_h3, K::Float64},
    EditBinding{309, b::ext_ohm2740, K::U16},
    EditBinding{310, b::ext_ohm4220, K::U16},
    EditBinding{311, b::ext_ohm6180, K::U16},
    EditBinding{322, b::ext_ohms_slope, K::Float32},
    EditBinding{319, b::ext_ohms_offset, K::Float32},
    EditBinding{521, b::hama_k1, K::Float32},
    EditBinding{522, b::hama_k2, K::Float32},
    EditBinding{523, b::hama_k3, K::Float32},
    EditBinding{524, b::hama_k4, K::Float32},
    EditBinding{525, b::hama_k5, K::Float32},
    EditBinding{526, b::hama_k6, K::Float32},
    EditBinding{344, b::acc_x_zero, K::U16},
    EditBinding{359, b::acc_y_zero, K::U16},
    EditBinding{369, b::acc_z_zero, K::U16},
    EditBinding{356, b::acc_x_clicks_per_g, K::U16},
    EditBinding{365, b::acc_y_clicks_per_g, K::U16},
    EditBinding{371, b::acc_z_clicks_per_g, K::U16},
    EditBinding{148, b::test_interval_secs, K::U16},
    EditBinding{215, b::ctdcalib_delay, K::U16},
    EditBinding{216, b::ctdcalib_interval, K::U16},
    EditBinding{217, b::ctdcalib_offset, K::U16},
    EditBinding{335, b::ctdcalib_maxhours, K::U16},
    EditBinding{140, b::wave_interval, K::U16},
    EditBinding{141, b::wave_on_secs, K::U16},
    EditBinding{144, b::wave_off_mins, K::U16},
    EditBinding{331, b::debug_level, K::U8},
    EditBinding{223, b::debug_try, K::U16},
    EditBinding{305, b::gsm_offset_mins, K::U16},
    EditBinding{403, b::gsm_interval_hours, K::U8},
    EditBinding{179, b::gps_interval_mins, K::U16},
    EditBinding{190, b::gps_doppler_offset, K::U8},
    EditBinding{184, b::gps_mode, K::U8},
    EditBinding{392, b::pd_interval, K::U8},
    EditBinding{393, b::pd_flags, K::U8},
    EditBinding{394, b::pd_averaging, K::U8},
    EditBinding{312, b::SMS_phone_number, K::Text},
    EditBinding{219, b::FTP_user, K::Text},
    EditBinding{243, b::FTP_server, K::Text},
    EditBinding{252, b::FTP_directory, K::Text},
    EditBinding{240, b::BT_serial_no, K::Text},
    EditBinding{241, b::BT_passkey, K::Text},
    EditBinding{200, b::airtest_gsm_transfer_kb, K::U8},
    EditBinding{264, b::airtest_first_gsm_interval_secs, K::U16},
    EditBinding{269, b::airtest_gsm_interval_mins, K::U16},
    EditBinding{172, b::airtest_Argos_interval_secs, K::U8},
    EditBinding{272, b::airtest_Argos_jitter_secs, K::U8},
    EditBinding{194, b::airtest_first_gps_interval_secs, K::U16},
    EditBinding{275, b::airtest_gps_interval_mins, K::U16},
    EditBinding{175, b::gsm_SoleProvider, K::Text},
    EditBinding{284, b::gprs_apn, K::Text},
    EditBinding{282, b::gprs_user, K::Text},
    EditBinding{283, b::gprs_pass, K::Text},
    EditBinding{379, b::longline_rapid_interval, K::U8},
    EditBinding{380, b::longline_slow_interval, K::U8},
    EditBinding{381, b::longline_still_mins, K::U8},
    EditBinding{382, b::longline_moving_dbar, K::U8},
    EditBinding{296, b::logging_start_hour, K::U8},
    EditBinding{297, b::logging_end_hour, K::U8},
};

// Body-byte boxes come first, then the five air-test boxes with no field, 142 as bit 0 through 293
// as bit 4. They stay last and in bit order, as CheckBindings promises, with bits 0 to
// kAirtestFlagCount - 1.
const std::array kCheckBindings{
    CheckBinding{187, b::ctd_log_when_dry}, CheckBinding{224, b::enable_fluoro},
    CheckBinding{326, b::potting},          CheckBinding{320, b::cc_mode},
    CheckBinding{270, b::setup_flag},       CheckBinding{142, std::nullopt, 0},
    CheckBinding{169, std::nullopt, 1},     CheckBinding{168, std::nullopt, 2},
    CheckBinding{201, std::nullopt, 3},     CheckBinding{293, std::nullopt, 4},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const EditBinding> EditBindings() {
  return kEditBindings;
}
std::span<const CheckBinding> CheckBindings() {
  return kCheckBindings;
}

// Linear scan; the pointer refers to the static table and never dangles, and null means the
// control has no edit binding.
const EditBinding* FindEditBinding(int control) {
  for (const EditBinding& binding : kEditBindings)
    if (binding.control == control) return &binding;
  return nullptr;
}

// Same scan over the check table; callers tell a body byte from an air-test bit by whether field
// is set.
const CheckBinding* FindCheckBinding(int control) {
  for (const CheckBinding& binding : kCheckBindings)
    if (binding.control == control) return &binding;
  return nullptr;
}

// For a Text binding the limit leaves room for the terminating NUL: a 16-byte field allows 15
// characters. Numeric bindings and unbound controls give 0.
int TextLimit(int control) {
  const EditBinding* binding = FindEditBinding(control);
  if (!binding || binding->kind != ValueKind::Text) return 0;
  return binding->field.size - 1;
}

// Linear search of kSecretControls.
bool IsSecretControl(int control) {
  return std::find(std::begin(kSecretControls), std::end(kSecretControls), control) !=
         std::end(kSecretControls);
}

}  // namespace morvane
