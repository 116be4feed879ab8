/*
 * Checks the text that FormatBodyLog builds from a BodyRecord and the files that AppendBodyLogs
 * writes. The fixture fills a handful of fields and leaves the rest zero. Format passes a fixed
 * "Retrieved" caption, two time texts and a firmware number, so each test can vary only the
 * firmware or the record. The log tests split the output into lines and compare keys, values,
 * masking and truncation. The file tests run AppendBodyLogs against a temporary directory and read
 * the files back.
 */
#include "config/body_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "config/body_record.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

namespace b = body;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Splits on newlines. The newline after the final === adds no empty line, because getline stops at
// the end of the input.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The key is everything before the first '='. A line without one, such as "Retrieved at
// 04-Dec-2026 20:33:40", makes find return npos, so substr keeps the whole line. The closing ===
// is returned as it stands because its first '=' is at position 0 and would give an empty key.
std::string Key(const std::string& line) {
  return line == "===" ? line : line.substr(0, line.find('='));
}

class BodyLogTest : public ::testing::Test {
 protected:
  // Only these fields are set; every other field stays zero, which is why most expected values are
  // 0 or empty. ohm2740 holds 27400, which firmware 150 shows as 2740.
  BodyLogTest() {
    body_.PutU16(b::body_number, 517);
    body_.PutU8(b::n_ptts, 1);
    body_.PutU32(b::ptt_decimal_0, 13579);
    body_.PutText(b::ptt_hex_0, "d42e3FF");
    body_.PutU16(b::ohm2740, 27400);
    body_.PutU16(b::acc_x_zero, 4096);
    body_.PutFloat32(b::keller_gain, 22.2766);
    body_.PutFloat64(b::therm_h3, 1.69457e-06);
    body_.PutFloat64(b::therm_h0, 0.00128030377);
    body_.PutFloat32(b::hama_k4, 0.5);
    body_.PutText(b::FTP_user, "qbfw:cyesdfotccx");
    body_.PutText(b::BT_passkey, "8306");
    body_.PutText(b::gprs_pass, "fox");
    body_.PutText(b::gprs_user, "web");
  }
  // The first time text goes into the caption line and the second into Tag_time. Firmware defaults
  // to 150 so that tests which ignore units share one output.
  std::string Format(std::uint16_t firmware = 150) {
    return FormatBodyLog(body_,
                         {"Retrieved", "04-Dec-2026 20:33:40", "04-Dec-2026 20:33:41", firmware});
  }
  BodyRecord body_;
};

// The body number sits on the BODY line, the caption line carries no '=', and the log ends with
// ===. Both ptt slots are listed although n_ptts is 1, so the key list does not depend on the
// record's content.
TEST_F(BodyLogTest, EveryKeyInItsPlace) {
  std::vector<std::string> keys;
  for (const std::string& line : Lines(Format())) keys.push_back(Key(line));
  const char* expected[] = {
      "BODY",
      "Retrieved at 04-Dec-2026 20:33:40",
      "Tag_time",
      "n_ptts",
      "ptt_decimal[0]",
      "ptt_hex[0]",
      "ptt_decimal[1]",
      "ptt_hex[1]",
      "bridge_resistance",
      "mV_per_bar",
      "metres_per_click",
      "keller_max_depth",
      "therm0",
      "therm10",
      "therm25",
      "therm_h0",
      "therm_h1",
      "therm_h3",
      "ohm2740",
      "ohm4220",
      "ohm6180",
      "ohms_slope",
      "ohms_offset",
      "ext_therm0",
      "ext_therm10",
      "ext_therm25",
      "ext_therm_h0",
      "ext_therm_h1",
      "ext_therm_h3",
      "ext_ohm2740",
      "ext_ohm4220",
      "ext_ohm6180",
      "ext_ohms_slope",
      "ext_ohms_offset",
      "hama_k1",
      "hama_k2",
      "hama_k3",
      "hama_k4",
      "hama_k5",
      "hama_k6",
      "ctdcalib_delay",
      "ctdcalib_interval",
      "ctdcalib_offset",
      "ctdcalib_maxhours",
      "potting",
      "wave_interval",
      "wave_on_secs",
      "wave_off_mins",
      "debug_level",
      "debug_try",
      "gsm_offset_mins",
      "gps_interval_mins",
      "SMS_phone_number",
      "FTP_user",
      "FTP_server",
      "FTP_directory",
      "ctd_log_when_dry",
      "enable_fluoro",
      "test_interval_secs",
      "Battery_scaling_factor",
      "wet_dry_threshold",
      "fluoro_duration",
      "setup_flag",
      "orientation_offset",
      "orientation_scaling",
      "gsm_interval_hours",
      "gps_doppler_offset",
      "gps_mode",
      "keller_gain",
      "pd_interval",
      "pd_flags",
      "pd_averaging",
      "BT_serial_no",
      "BT_passkey",
      "airtest_gsm_transfer_kb",
      "airtest_Argos_interval_secs",
      "airtest_Argos_jitter_secs",
      "airtest_flags",
      "airtest_first_gps_interval_secs",
      "airtest_first_gsm_interval_secs",
      "airtest_gps_interval_mins",
      "airtest_gsm_interval_mins",
      "gsm_SoleProvider",
      "gprs_apn",
      "gprs_user",
      "gprs_pass",
      "logging_start_hour",
      "logging_end_hour",
      "longline_rapid_interval",
      "longline_slow_interval",
      "longline_still_mins",
      "longline_moving_dbar",
      "acc_x_zero",
      "acc_y_zero",
      "acc_z_zero",
      "acc_x_clicks_per_g",
      "acc_y_clicks_per_g",
      "acc_z_clicks_per_g",
      "===",
  };
  EXPECT_THAT(keys, ElementsAreArray(expected));
}

TEST_F(BodyLogTest, ValuesAreDecodedAndFormatted) {
  std::string log = Format();
  // Formatting follows the field, not just its width. Float32 keller_gain shows six fixed decimals
  // (22.276600) while float32 hama_k4 shows 0.5, and float64 therm_h0 0.00128030377 shows
  // 0.0012803. The unset second ptt hex reads as an empty value.
  for (const char* line :
       {"BODY=517\n", "Tag_time=04-Dec-2026 20:33:41\n", "n_ptts=1\n", "ptt_decimal[0]=13579\n",
        "ptt_hex[0]=d42e3FF\n", "ptt_hex[1]=\n", "ohm2740=2740\n", "acc_x_zero=4096\n",
        "keller_gain=22.276600\n", "therm_h0=0.0012803\n", "therm_h3=1.69457e-06\n",
        "hama_k4=0.5\n", "gprs_user=web\n"})
    EXPECT_THAT(log, HasSubstr(line));
  EXPECT_TRUE(log.ends_with("acc_z_clicks_per_g=0\n===\n"));
}

// The firmware decides whether a reference reading is divided by ten. At 150 the stored 27400
// shows as 2740. A stored 2740 shows as 2740 at 120 and as 274 at 141.
TEST_F(BodyLogTest, ReferenceReadingsFollowTheFirmwareUnits) {
  EXPECT_THAT(Format(150), HasSubstr("\nohm2740=2740\n"));
  body_.PutU16(b::ohm2740, 2740);
  EXPECT_THAT(Format(120), HasSubstr("\nohm2740=2740\n"));
  EXPECT_THAT(Format(141), HasSubstr("\nohm2740=274\n"));
}

// Only the part of FTP_user after the colon is replaced, by a fixed eight stars whatever its
// length. BT_passkey and gprs_pass are replaced whole, and no original secret text may appear
// anywhere in the log.
TEST_F(BodyLogTest, SecretsAreMasked) {
  std::string log = Format();
  EXPECT_THAT(log, HasSubstr("\nFTP_user=qbfw:********\n"));
  EXPECT_THAT(log, HasSubstr("\nBT_passkey=********\n"));
  EXPECT_THAT(log, HasSubstr("\ngprs_pass=********\n"));
  for (const char* secret : {"cyesdfotccx", "8306", "fox"})
    EXPECT_THAT(log, Not(HasSubstr(secret)));
  // Nothing to hide: an FTP user without a password part, an empty password.
  body_.PutText(b::FTP_user, "anonymous");
  body_.PutText(b::gprs_pass, "");
  log = Format();
  EXPECT_THAT(log, HasSubstr("\nFTP_user=anonymous\n"));
  // An empty password stays empty rather than being shown as stars.
  EXPECT_THAT(log, HasSubstr("\ngprs_pass=\n"));
}

// Both time texts pass through the same limit. A 60-character input keeps its first 39 characters
// in the caption line and in Tag_time.
TEST_F(BodyLogTest, TimeTextsAreCutToThirtyNineCharacters) {
  std::string long_time(60, '7');
  std::string log = FormatBodyLog(body_, {"Stored", long_time, long_time, 150});
  EXPECT_THAT(log, HasSubstr("Stored at " + std::string(39, '7') + "\n"));
  EXPECT_THAT(log, HasSubstr("Tag_time=" + std::string(39, '7') + "\n"));
}

// Each call appends the same text to Morvane.log and to a file named after the body number,
// creating the directory on first use. An empty result means no failure, and body number 0 still
// gets its own 0.log.
TEST(BodyLogFilesTest, AppendsToTheGlobalAndTheTagLog) {
  testing::TempDir dir;
  std::filesystem::path logs = dir.path() / "MVlogs";
  EXPECT_TRUE(AppendBodyLogs(logs, 517, "first\n").empty());
  EXPECT_TRUE(AppendBodyLogs(logs, 517, "second\n").empty());
  EXPECT_TRUE(AppendBodyLogs(logs, 0, "zero\n").empty());
  EXPECT_EQ(testing::ReadFile((logs / "Morvane.log").string()), "first\nsecond\nzero\n");
  EXPECT_EQ(testing::ReadFile((logs / "517.log").string()), "first\nsecond\n");
  EXPECT_EQ(testing::ReadFile((logs / "0.log").string()), "zero\n");
}

TEST(BodyLogFilesTest, ReportsEachFailureAndWritesWhatItCan) {
  testing::TempDir dir;
  // The directory is created one level only.
  std::filesystem::path deep = dir.path() / "missing" / "MVlogs";
  // With the parent directory absent, two failures come back. The first names the directory and
  // carries the caption "Log directory".
  auto failures = AppendBodyLogs(deep, 5, "x\n");
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].text, "Cannot access log directory " + deep.string());
  EXPECT_EQ(failures[0].caption, "Log directory");

  std::filesystem::path logs = dir.path() / "MVlogs";
  std::filesystem::create_directories(logs / "Morvane.log");  // cannot be opened as a file
  // A directory named Morvane.log makes only the global write fail, giving one failure. The
  // per-tag 5.log is still written, so one failed file does not stop the other.
  failures = AppendBodyLogs(logs, 5, "x\n");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].text, "Cannot write to log file " + (logs / "Morvane.log").string());
  EXPECT_EQ(failures[0].caption, "Log file");
  EXPECT_EQ(testing::ReadFile((logs / "5.log").string()), "x\n");
}

}  // namespace
}  // namespace morvane
