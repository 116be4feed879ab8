/*
 * Lays out the 528-byte body as a table of fields, each with a name, byte offset, width and value
 * type, in wire order. The names are also the keys used by the body log and body files, so a field
 * can be found by name as well as through its constant. The table is packed: each field starts
 * where the one before it ends, and reserved Bytes fields fill the unused spans.
 */
#pragma once
// Where each field of the body lies: its name (also its key in the body log),
// offset, size and type, in wire order.

#include <cstdint>
#include <span>
#include <string_view>

namespace morvane {

// Char and Bytes fields may be any width. Each numeric type appears in the table only at its
// natural width: U8 1, U16 2, U32 4, Float32 4, Float64 8.
enum class FieldType { Bytes, Char, U8, U16, U32, Float32, Float64 };

struct BodyField {
  std::string_view name;
  // Counted from the start of the body; the field spans offset to offset + size - 1, so ptt_hex[0]
  // spans 18 to 27.
  std::uint16_t offset;
  std::uint16_t size;
  FieldType type;
};

// One constant per field, named as the field.
namespace body {
using enum FieldType;
inline constexpr BodyField magic{"magic", 0, 4, Char};
// Reserved spans are raw Bytes, kept so the table has no gaps.
inline constexpr BodyField reserved_4{"reserved_4", 4, 2, Bytes};
inline constexpr BodyField body_number{"body_number", 6, 2, U16};
inline constexpr BodyField n_ptts{"n_ptts", 8, 1, U8};
inline constexpr BodyField setup_flag{"setup_flag", 9, 1, U8};
// Four 16-bit entries at offsets 10, 12, 14 and 16.
inline constexpr BodyField ptt_short_0{"ptt_short[0]", 10, 2, U16};
inline constexpr BodyField ptt_short_1{"ptt_short[1]", 12, 2, U16};
inline constexpr BodyField ptt_short_2{"ptt_short[2]", 14, 2, U16};
inline constexpr BodyField ptt_short_3{"ptt_short[3]", 16, 2, U16};
// Two 10-character hex identities placed back to back. ptt_hex[n] pairs with ptt_decimal[n], and
// the form fills it from the PTT list by that number.
inline constexpr BodyField ptt_hex_0{"ptt_hex[0]", 18, 10, Char};
inline constexpr BodyField ptt_hex_1{"ptt_hex[1]", 28, 10, Char};
inline constexpr BodyField FTP_directory{"FTP_directory", 38, 12, Char};
// An 8-byte double at offset 50, which is not a multiple of 8; packing leaves many fields
// unaligned.
inline constexpr BodyField Battery_scaling_factor{"Battery_scaling_factor", 50, 8, Float64};
// Sets the pressure scale when cc_mode is 0; keller_gain takes its place otherwise.
inline constexpr BodyField bridge_resistance{"bridge_resistance", 58, 2, U16};
inline constexpr BodyField mV_per_bar{"mV_per_bar", 60, 8, Float64};
// This field and keller_max_depth are computed by the form from the pressure inputs, not typed.
inline constexpr BodyField metres_per_click{"metres_per_click", 68, 8, Float64};
inline constexpr BodyField keller_max_depth{"keller_max_depth", 76, 2, U16};
// The three thermistor readings from which the form fits the Steinhart-Hart coefficients therm_h0,
// therm_h1 and therm_h3.
inline constexpr BodyField therm0{"therm0", 78, 8, Float64};
inline constexpr BodyField therm10{"therm10", 86, 8, Float64};
inline constexpr BodyField therm25{"therm25", 94, 8, Float64};
inline constexpr BodyField therm_h0{"therm_h0", 102, 8, Float64};
inline constexpr BodyField therm_h1{"therm_h1", 110, 8, Float64};
inline constexpr BodyField therm_h3{"therm_h3", 118, 8, Float64};
// Readings in tenths of an ohm; the form scales them by 0.1 before fitting ohms_slope and
// ohms_offset.
inline constexpr BodyField ohm2740{"ohm2740", 126, 2, U16};
inline constexpr BodyField ohm4220{"ohm4220", 128, 2, U16};
inline constexpr BodyField ohm6180{"ohm6180", 130, 2, U16};
inline constexpr BodyField ohms_slope{"ohms_slope", 132, 8, Float64};
inline constexpr BodyField ohms_offset{"ohms_offset", 140, 8, Float64};
inline constexpr BodyField ctdcalib_delay{"ctdcalib_delay", 148, 2, U16};
inline constexpr BodyField ctdcalib_interval{"ctdcalib_interval", 150, 2, U16};
inline constexpr BodyField ctdcalib_offset{"ctdcalib_offset", 152, 2, U16};
inline constexpr BodyField potting{"potting", 154, 1, U8};
inline constexpr BodyField debug_level{"debug_level", 155, 1, U8};
inline constexpr BodyField wave_interval{"wave_interval", 156, 2, U16};
inline constexpr BodyField wave_on_secs{"wave_on_secs", 158, 2, U16};
inline constexpr BodyField wave_off_mins{"wave_off_mins", 160, 2, U16};
inline constexpr BodyField ctd_log_when_dry{"ctd_log_when_dry", 162, 1, U8};
inline constexpr BodyField gsm_interval_hours{"gsm_interval_hours", 163, 1, U8};
inline constexpr BodyField wet_dry_threshold{"wet_dry_threshold", 164, 1, U8};
inline constexpr BodyField gps_doppler_offset{"gps_doppler_offset", 165, 1, U8};
inline constexpr BodyField test_interval_secs{"test_interval_secs", 166, 2, U16};
// 32-bit PTT numbers, the values looked up in the PTT list.
inline constexpr BodyField ptt_decimal_0{"ptt_decimal[0]", 168, 4, U32};
inline constexpr BodyField ptt_decimal_1{"ptt_decimal[1]", 172, 4, U32};
inline constexpr BodyField gsm_offset_mins{"gsm_offset_mins", 176, 2, U16};
inline constexpr BodyField SMS_phone_number{"SMS_phone_number", 178, 24, Char};
// FTP_user, BT_passkey and gprs_pass are the fields the store command masks in its change list.
inline constexpr BodyField FTP_user{"FTP_user", 202, 24, Char};
inline constexpr BodyField FTP_server{"FTP_server", 226, 24, Char};
inline constexpr BodyField fluoro_duration{"fluoro_duration", 250, 2, U16};
inline constexpr BodyField orientation_offset{"orientation_offset", 252, 8, Float64};
inline constexpr BodyField orientation_scaling{"orientation_scaling", 260, 8, Float64};
inline constexpr BodyField gps_interval_mins{"gps_interval_mins", 268, 2, U16};
inline constexpr BodyField enable_fluoro{"enable_fluoro", 270, 1, U8};
inline constexpr BodyField reserved_271{"reserved_271", 271, 1, Bytes};
inline constexpr BodyField longline_rapid_interval{"longline_rapid_interval", 272, 1, U8};
inline constexpr BodyField longline_slow_interval{"longline_slow_interval", 273, 1, U8};
inline constexpr BodyField logging_start_hour{"logging_start_hour", 274, 1, U8};
inline constexpr BodyField logging_end_hour{"logging_end_hour", 275, 1, U8};
inline constexpr BodyField gps_mode{"gps_mode", 276, 1, U8};
inline constexpr BodyField ctdcalib_enabled{"ctdcalib_enabled", 277, 1, U8};
inline constexpr BodyField ctdcalib_maxhours{"ctdcalib_maxhours", 278, 2, U16};
inline constexpr BodyField longline_still_mins{"longline_still_mins", 280, 1, U8};
inline constexpr BodyField longline_moving_dbar{"longline_moving_dbar", 281, 1, U8};
// A 4-byte float, used as the gain in the pressure scale when cc_mode is nonzero.
inline constexpr BodyField keller_gain{"keller_gain", 282, 4, Float32};
// 0 selects the bridge-resistance pressure scale, and any other value the gain scale.
inline constexpr BodyField cc_mode{"cc_mode", 286, 1, U8};
inline constexpr BodyField pd_interval{"pd_interval", 287, 1, U8};
inline constexpr BodyField pd_flags{"pd_flags", 288, 1, U8};
inline constexpr BodyField pd_averaging{"pd_averaging", 289, 1, U8};
inline constexpr BodyField debug_try{"debug_try", 290, 2, U16};
inline constexpr BodyField BT_serial_no{"BT_serial_no", 292, 16, Char};
// 23 characters, so the next field starts at the odd offset 331.
inline constexpr BodyField BT_passkey{"BT_passkey", 308, 23, Char};
inline constexpr BodyField airtest_gsm_transfer_kb{"airtest_gsm_transfer_kb", 331, 1, U8};
inline constexpr BodyField airtest_Argos_interval_secs{"airtest_Argos_interval_secs", 332, 1, U8};
inline constexpr BodyField airtest_Argos_jitter_secs{"airtest_Argos_jitter_secs", 333, 1, U8};
// Bit n holds the airtest check box whose airtest_bit is n; the form unpacks it after a retrieve
// and packs it before a store.
inline constexpr BodyField airtest_flags{"airtest_flags", 334, 2, U16};
inline constexpr BodyField airtest_first_gps_interval_secs{"airtest_first_gps_interval_secs", 336,
                                                           2, U16};
inline constexpr BodyField airtest_first_gsm_interval_secs{"airtest_first_gsm_interval_secs", 338,
                                                           2, U16};
inline constexpr BodyField airtest_gps_interval_mins{"airtest_gps_interval_mins", 340, 2, U16};
inline constexpr BodyField airtest_gsm_interval_mins{"airtest_gsm_interval_mins", 342, 2, U16};
inline constexpr BodyField gsm_SoleProvider{"gsm_SoleProvider", 344, 8, Char};
inline constexpr BodyField gprs_apn{"gprs_apn", 352, 32, Char};
inline constexpr BodyField gprs_user{"gprs_user", 384, 16, Char};
inline constexpr BodyField gprs_pass{"gprs_pass", 400, 16, Char};
// 24 reserved bytes, 416 to 439.
inline constexpr BodyField reserved_416{"reserved_416", 416, 24, Bytes};
inline constexpr BodyField acc_x_zero{"acc_x_zero", 440, 2, U16};
inline constexpr BodyField acc_y_zero{"acc_y_zero", 442, 2, U16};
inline constexpr BodyField acc_z_zero{"acc_z_zero", 444, 2, U16};
inline constexpr BodyField acc_x_clicks_per_g{"acc_x_clicks_per_g", 446, 2, U16};
inline constexpr BodyField acc_y_clicks_per_g{"acc_y_clicks_per_g", 448, 2, U16};
inline constexpr BodyField acc_z_clicks_per_g{"acc_z_clicks_per_g", 450, 2, U16};
// The external thermistor readings are 4-byte floats, while their fitted coefficients below are
// 8-byte doubles.
inline constexpr BodyField ext_therm0{"ext_therm0", 452, 4, Float32};
inline constexpr BodyField ext_therm10{"ext_therm10", 456, 4, Float32};
inline constexpr BodyField ext_therm25{"ext_therm25", 460, 4, Float32};
inline constexpr BodyField ext_therm_h0{"ext_therm_h0", 464, 8, Float64};
inline constexpr BodyField ext_therm_h1{"ext_therm_h1", 472, 8, Float64};
inline constexpr BodyField ext_therm_h3{"ext_therm_h3", 480, 8, Float64};
// Unlike the main channel, these readings are fitted as they stand, and the fit is stored as
// 4-byte floats.
inline constexpr BodyField ext_ohm2740{"ext_ohm2740", 488, 2, U16};
inline constexpr BodyField ext_ohm4220{"ext_ohm4220", 490, 2, U16};
inline constexpr BodyField ext_ohm6180{"ext_ohm6180", 492, 2, U16};
inline constexpr BodyField ext_ohms_slope{"ext_ohms_slope", 494, 4, Float32};
inline constexpr BodyField ext_ohms_offset{"ext_ohms_offset", 498, 4, Float32};
inline constexpr BodyField hama_k1{"hama_k1", 502, 4, Float32};
inline constexpr BodyField hama_k2{"hama_k2", 506, 4, Float32};
inline constexpr BodyField hama_k3{"hama_k3", 510, 4, Float32};
inline constexpr BodyField hama_k4{"hama_k4", 514, 4, Float32};
inline constexpr BodyField hama_k5{"hama_k5", 518, 4, Float32};
inline constexpr BodyField hama_k6{"hama_k6", 522, 4, Float32};
// Bytes 526 and 527, which close the table at 528 bytes.
inline constexpr BodyField reserved_526{"reserved_526", 526, 2, Bytes};
}  // namespace body

// Every field in wire order; together they cover the 528 bytes exactly.
std::span<const BodyField> AllBodyFields();
// The field of this name, or null.
const BodyField* FindBodyField(std::string_view name);

}  // namespace morvane
