/*
 * Turns a BodyRecord into a text record of key=value lines and appends it to log files.
 * FormatBodyLog reads each field through the record's typed accessors in a fixed order, collects
 * the lines in a Lines buffer and ends with "===", passing secrets through Masked first.
 * AppendBodyLogs then hands the same text to WriteBodyLog once per file, which makes the directory
 * if needed and appends.
 */
#include "config/body_log.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>

#include "config/body_record.h"

namespace morvane {
namespace {

namespace b = body;

class Lines {
 public:
  // Each call formats into a 256-byte buffer, so a formatted line longer than 255 characters is
  // cut, and the format string must supply its own newline. The attribute lets the compiler check
  // the arguments against the format.
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text_ += line;
  }
  // Appends key, '=', value and a newline with no format string and no fixed buffer, so a text of
  // any length, even one holding '%', goes in unchanged.
  void AddText(std::string_view key, std::string_view value) {
    text_.append(key).append("=").append(value).append("\n");
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// An empty secret stays empty, so the log still shows whether one was set; any other value,
// whatever its length, becomes kMaskedSecret.
std::string Masked(const std::string& secret) {
  return secret.empty() ? std::string() : std::string(kMaskedSecret);
}

// "user:password" keeps the user and hides the password.
std::string MaskedFtpUser(const std::string& ftp_user) {
  // Splits at the first colon only: "ftp:pw:x" keeps "ftp:" and masks "pw:x". A text without a
  // colon is returned whole and unmasked.
  auto colon = ftp_user.find(':');
  if (colon == std::string::npos) return ftp_user;
  return ftp_user.substr(0, colon + 1) + Masked(ftp_user.substr(colon + 1));
}

// The time boxes are read as at most 39 characters.
std::string_view TimeText(std::string_view text) {
  // A text of 39 characters or fewer comes back as it is.
  return text.substr(0, 39);
}

// Creates the directory when it is missing, one level only, as the action log
// does; true when it is a directory afterwards.
bool LogDirectoryReady(const std::filesystem::path& directory) {
  // The error_code overloads keep filesystem failures from throwing; a failed exists or
  // create_directory shows up only as is_directory returning false.
  std::error_code error;
  if (!std::filesystem::exists(directory, error))
    std::filesystem::create_directory(directory, error);
  return std::filesystem::is_directory(directory, error);
}

}  // namespace

std::string FormatBodyLog(const BodyRecord& body, const BodyLogContext& context) {
  Lines out;
  out.Add("BODY=%u\n", body.GetU16(b::body_number));
  // The string_views are copied into strings because %s needs NUL-terminated text, which a
  // string_view does not promise.
  std::string event(context.event), pc_time(TimeText(context.pc_time));
  std::string tag_time(TimeText(context.tag_time));
  out.Add("%s at %s\n", event.c_str(), pc_time.c_str());
  out.Add("Tag_time=%s\n", tag_time.c_str());
  out.Add("n_ptts=%u\n", body.GetU8(b::n_ptts));
  // decimals[i] and hexes[i] describe the same PTT and are printed as a pair.
  const BodyField decimals[] = {b::ptt_decimal_0, b::ptt_decimal_1};
  const BodyField hexes[] = {b::ptt_hex_0, b::ptt_hex_1};
  for (int i = 0; i < 2; ++i) {
    out.Add("ptt_decimal[%d]=%u\n", i, body.GetU32(decimals[i]));
    out.AddText("ptt_hex[" + std::to_string(i) + "]", body.GetText(hexes[i]));
  }
  out.Add("bridge_resistance=%u\n", body.GetU16(b::bridge_resistance));
  out.Add("mV_per_bar=%g\n", body.GetFloat64(b::mV_per_bar));
  out.Add("metres_per_click=%g\n", body.GetFloat64(b::metres_per_click));
  out.Add("keller_max_depth=%u\n", body.GetU16(b::keller_max_depth));
  // Field names come from the BodyField table and are turned into std::string for the same NUL
  // reason as the times.
  for (const BodyField& f :
       {b::therm0, b::therm10, b::therm25, b::therm_h0, b::therm_h1, b::therm_h3})
    out.Add("%s=%g\n", std::string(f.name).c_str(), body.GetFloat64(f));
  // From firmware 141 on the tag keeps these readings in tenths of an ohm.
  double ohm_unit = context.firmware_version >= 141 ? 0.1 : 1.0;
  // The stored integer is scaled before printing: a raw 27400 prints as 2740 from firmware 141 on,
  // and as 27400 before.
  for (const BodyField& f : {b::ohm2740, b::ohm4220, b::ohm6180})
    out.Add("%s=%g\n", std::string(f.name).c_str(), body.GetU16(f) * ohm_unit);
  out.Add("ohms_slope=%g\n", body.GetFloat64(b::ohms_slope));
  out.Add("ohms_offset=%g\n", body.GetFloat64(b::ohms_offset));
  // The external thermistor readings are single precision while the fit coefficients below are
  // double, so each loop uses the accessor matching the field's width.
  for (const BodyField& f : {b::ext_therm0, b::ext_therm10, b::ext_therm25})
    out.Add("%s=%g\n", std::string(f.name).c_str(), body.GetFloat32(f));
  for (const BodyField& f : {b::ext_therm_h0, b::ext_therm_h1, b::ext_therm_h3})
    out.Add("%s=%g\n", std::string(f.name).c_str(), body.GetFloat64(f));
  for (const BodyField& f : {b::ext_ohm2740, b::ext_ohm4220, b::ext_ohm6180})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU16(f));
  out.Add("ext_ohms_slope=%g\n", body.GetFloat32(b::ext_ohms_slope));
  out.Add("ext_ohms_offset=%g\n", body.GetFloat32(b::ext_ohms_offset));
  const BodyField hama[] = {b::hama_k1, b::hama_k2, b::hama_k3, b::hama_k4, b::hama_k5, b::hama_k6};
  // k runs 1 to 6 for the printed label and indexes hama at k-1.
  for (int k = 1; k <= 6; ++k) out.Add("hama_k%d=%g\n", k, body.GetFloat32(hama[k - 1]));
  for (const BodyField& f :
       {b::ctdcalib_delay, b::ctdcalib_interval, b::ctdcalib_offset, b::ctdcalib_maxhours})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU16(f));
  out.Add("potting=%u\n", body.GetU8(b::potting));
  for (const BodyField& f : {b::wave_interval, b::wave_on_secs, b::wave_off_mins})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU16(f));
  out.Add("debug_level=%u\n", body.GetU8(b::debug_level));
  out.Add("debug_try=%u\n", body.GetU16(b::debug_try));
  out.Add("gsm_offset_mins=%u\n", body.GetU16(b::gsm_offset_mins));
  out.Add("gps_interval_mins=%u\n", body.GetU16(b::gps_interval_mins));
  out.AddText("SMS_phone_number", body.GetText(b::SMS_phone_number));
  out.AddText("FTP_user", MaskedFtpUser(body.GetText(b::FTP_user)));
  out.AddText("FTP_server", body.GetText(b::FTP_server));
  out.AddText("FTP_directory", body.GetText(b::FTP_directory));
  out.Add("ctd_log_when_dry=%u\n", body.GetU8(b::ctd_log_when_dry));
  out.Add("enable_fluoro=%u\n", body.GetU8(b::enable_fluoro));
  out.Add("test_interval_secs=%u\n", body.GetU16(b::test_interval_secs));
  out.Add("Battery_scaling_factor=%g\n", body.GetFloat64(b::Battery_scaling_factor));
  out.Add("wet_dry_threshold=%u\n", body.GetU8(b::wet_dry_threshold));
  out.Add("fluoro_duration=%u\n", body.GetU16(b::fluoro_duration));
  out.Add("setup_flag=%u\n", body.GetU8(b::setup_flag));
  out.Add("orientation_offset=%g\n", body.GetFloat64(b::orientation_offset));
  out.Add("orientation_scaling=%g\n", body.GetFloat64(b::orientation_scaling));
  for (const BodyField& f : {b::gsm_interval_hours, b::gps_doppler_offset, b::gps_mode})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU8(f));
  // %f prints six fixed decimals, unlike the %g used for the other floating fields.
  out.Add("keller_gain=%f\n", body.GetFloat32(b::keller_gain));
  for (const BodyField& f : {b::pd_interval, b::pd_flags, b::pd_averaging})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU8(f));
  out.AddText("BT_serial_no", body.GetText(b::BT_serial_no));
  out.AddText("BT_passkey", Masked(body.GetText(b::BT_passkey)));
  for (const BodyField& f :
       {b::airtest_gsm_transfer_kb, b::airtest_Argos_interval_secs, b::airtest_Argos_jitter_secs})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU8(f));
  // airtest_flags prints as one decimal number holding the packed bits.
  for (const BodyField& f :
       {b::airtest_flags, b::airtest_first_gps_interval_secs, b::airtest_first_gsm_interval_secs,
        b::airtest_gps_interval_mins, b::airtest_gsm_interval_mins})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU16(f));
  out.AddText("gsm_SoleProvider", body.GetText(b::gsm_SoleProvider));
  out.AddText("gprs_apn", body.GetText(b::gprs_apn));
  out.AddText("gprs_user", body.GetText(b::gprs_user));
  out.AddText("gprs_pass", Masked(body.GetText(b::gprs_pass)));
  for (const BodyField& f :
       {b::logging_start_hour, b::logging_end_hour, b::longline_rapid_interval,
        b::longline_slow_interval, b::longline_still_mins, b::longline_moving_dbar})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU8(f));
  for (const BodyField& f : {b::acc_x_zero, b::acc_y_zero, b::acc_z_zero, b::acc_x_clicks_per_g,
                             b::acc_y_clicks_per_g, b::acc_z_clicks_per_g})
    out.Add("%s=%u\n", std::string(f.name).c_str(), body.GetU16(f));
  // The terminator marks where one record ends, since every record is appended to the same files.
  out.Add("===\n");
  return out.Take();
}

std::optional<LogFailure> WriteBodyLog(const std::filesystem::path& directory,
                                       const std::string& file_name, std::string_view record) {
  // With no usable directory, no file is opened.
  if (!LogDirectoryReady(directory))
    return LogFailure{"Cannot access log directory " + directory.string(), "Log directory"};
  std::filesystem::path path = directory / file_name;
  std::FILE* file = std::fopen(path.c_str(), "a");
  // A failed fopen or a short write leaves written false; a failed fclose also counts, because
  // buffered data is only flushed on closing.
  bool written = file && std::fwrite(record.data(), 1, record.size(), file) == record.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) return LogFailure{"Cannot write to log file " + path.string(), "Log file"};
  return std::nullopt;
}

std::vector<LogFailure> AppendBodyLogs(const std::filesystem::path& directory,
                                       std::uint16_t body_number, std::string_view record) {
  std::vector<LogFailure> failures;
  // The global log is written first, then the tag's own; each failure is collected separately, so
  // the vector holds zero, one or two entries.
  for (const std::string& name : {std::string("Morvane.log"), std::to_string(body_number) + ".log"})
    if (auto failure = WriteBodyLog(directory, name, record)) failures.push_back(*failure);
  return failures;
}

}  // namespace morvane
