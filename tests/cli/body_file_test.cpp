// Reading a hand-edited body file: which lines are refused, and what a
// changed value becomes in the main form.

#include "cli/body_file.h"

#include <gtest/gtest.h>

#include "config/body_fields.h"
#include "config/body_log.h"
#include "config/body_record.h"

namespace morvane {
namespace {

namespace b = body;

// The fixed record every plan is compared against, so a line whose value equals the one here
// yields no edit; for example test_interval_secs is 60 and airtest_flags has only bit 1 set.
BodyRecord SampleBody() {
  BodyRecord record;
  record.PutText(b::magic, "BODY");
  record.PutU16(b::body_number, 4321);
  record.PutU32(b::ptt_decimal_0, 47317409);
  record.PutText(b::ptt_hex_0, "2D2C9AD");
  record.PutU16(b::ohm2740, 27412);
  record.PutFloat64(b::mV_per_bar, 0.5);
  record.PutFloat64(b::therm_h3, 9.123456789e-08);
  record.PutFloat32(b::keller_gain, 1.25);
  record.PutU16(b::test_interval_secs, 60);
  record.PutU16(b::airtest_flags, 0b00010);
  record.PutText(b::FTP_user, "seal:pa55word");
  record.PutText(b::gprs_pass, "hunter2");
  return record;
}

// The event and clock texts are fixed, so the output depends only on the record and on the
// firmware number, which decides how fields such as ohm2740 are printed.
std::string Record(const BodyRecord& record, std::uint16_t firmware) {
  BodyLogContext context;
  context.event = "Retrieved";
  context.pc_time = "13-Dec-2026 02:00:00";
  context.tag_time = "13-Dec-2026 02:00:01";
  context.firmware_version = firmware;
  return FormatBodyLog(record, context);
}

// The streamed error text is evaluated only when the expectation fails, so std::get never reads
// the wrong alternative; on failure an empty list comes back and the calling test goes on to
// report its own mismatches.
std::vector<BodyFileLine> Lines(const std::string& text) {
  auto parsed = ParseBodyFile(text);
  EXPECT_TRUE(std::holds_alternative<std::vector<BodyFileLine>>(parsed))
      << std::get<BodyFileError>(parsed).text;
  return std::holds_alternative<std::vector<BodyFileLine>>(parsed)
             ? std::get<std::vector<BodyFileLine>>(parsed)
             : std::vector<BodyFileLine>{};
}

// Parses first, then plans against SampleBody; the firmware defaults to 213, where resistances are
// given in tenths of an ohm.
std::variant<std::vector<FormEdit>, BodyFileError> Plan(const std::string& text,
                                                        std::uint16_t firmware = 213) {
  return PlanBodyEdits(Lines(text), SampleBody(), BodyEditOptions{firmware});
}

TEST(BodyFile, ARecordReadsBackWithItsOwnLinesPassedOver) {
  const auto lines = Lines("# tag for the seals\r\n" + Record(SampleBody(), 213));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].key, "BODY");
  EXPECT_EQ(lines[0].line, 2);
  EXPECT_EQ(lines[1].key, "Tag_time");
  for (const BodyFileLine& line : lines) EXPECT_NE(line.key, "===");
}

// Line numbers count blank lines as well: in "\n=5\n" the bad line is 2, and a repeated key is
// reported on the line of its second appearance, here 4.
TEST(BodyFile, MalformedLinesAreRefusedWithTheirNumber) {
  const std::pair<const char*, BodyFileError> cases[] = {
      {"n_ptts=1\nn_ptts 1\n", {2, "not a key=value line: 'n_ptts 1'"}},
      {"\n=5\n", {2, "not a key=value line: '=5'"}},
      {"test interval=5\n", {1, "not a key=value line: 'test interval=5'"}},
      {"a=1\nb=2\n\na=3\n", {4, "'a' is given twice"}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto parsed = ParseBodyFile(text);
    ASSERT_TRUE(std::holds_alternative<BodyFileError>(parsed));
    EXPECT_EQ(std::get<BodyFileError>(parsed).line, expected.line);
    EXPECT_EQ(std::get<BodyFileError>(parsed).text, expected.text);
  }
}

// The record the tool printed, stored unedited, changes nothing: number
// formats, tenths of an ohm and masked secrets all read back as they were.
TEST(BodyFile, AnUneditedRecordGivesNoEdits) {
  // Each firmware prints and reads back by the same convention, so an unchanged record gives no
  // edits under all three.
  for (std::uint16_t firmware : {120, 141, 213}) {
    SCOPED_TRACE(firmware);
    auto planned = Plan(Record(SampleBody(), firmware), firmware);
    ASSERT_TRUE(std::holds_alternative<std::vector<FormEdit>>(planned))
        << std::get<BodyFileError>(planned).text;
    EXPECT_TRUE(std::get<std::vector<FormEdit>>(planned).empty());
  }
}

TEST(BodyFile, ChangedValuesBecomeWhatAUserTypesOrClicks) {
  struct Case {
    const char* line;
    std::uint16_t firmware;
    std::vector<std::tuple<int, bool, std::string, bool>>
        edits;  // control, check box, text, checked
  };
  // Values are compared as numbers, not as texts, so 0060 equals 60 and 0.50 equals 0.5 and
  // neither gives an edit. For airtest_flags, 5 against the stored 2 changes bits 0, 1 and 2,
  // which gives one check-box edit per changed bit and none for bits 3 and 4.
  const Case cases[] = {
      {"test_interval_secs=777", 213, {{148, false, "777", false}}},
      {"test_interval_secs=0060", 213, {}},
      {"mV_per_bar=0.50", 213, {}},
      {"mV_per_bar=0.75", 213, {{116, false, "0.75", false}}},
      // Tenths of an ohm from firmware 141, whole ohms before.
      {"ohm2740=2750.5", 213, {{151, false, "27505", false}}},
      {"ohm2740=2750", 120, {{151, false, "2750", false}}},
      {"airtest_flags=5",
       213,
       {{142, true, "", true}, {169, true, "", false}, {168, true, "", true}}},
      {"enable_fluoro=1", 213, {{224, true, "", true}}},
      {"gprs_pass=********", 213, {}},
      {"gprs_pass=s3cret", 213, {{283, false, "s3cret", false}}},
      {"FTP_user=walrus:********", 213, {{219, false, "walrus:pa55word", false}}},
      {"FTP_user=seal:********", 213, {}},
      {"ptt_hex[0]=2d2c9be", 213, {}},  // follows the PTT number; checked against the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto planned = Plan(std::string(c.line) + "\n", c.firmware);
    ASSERT_TRUE(std::holds_alternative<std::vector<FormEdit>>(planned))
        << std::get<BodyFileError>(planned).text;
    const auto& edits = std::get<std::vector<FormEdit>>(planned);
    ASSERT_EQ(edits.size(), c.edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
      const auto& [control, check_box, text, checked] = c.edits[i];
      EXPECT_EQ(edits[i].control, control);
      EXPECT_EQ(edits[i].check_box, check_box);
      EXPECT_EQ(edits[i].text, text);
      EXPECT_EQ(edits[i].checked, checked);
      EXPECT_EQ(edits[i].line, 1);
    }
  }
}

TEST(BodyFile, ValuesOutsideTheirFieldAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"wet_dry_threshold=256", "'wet_dry_threshold' needs a whole number from 0 to 255"},
      {"test_interval_secs=65536", "from 0 to 65535"},
      {"ptt_decimal[0]=4294967296", "from 0 to 4294967295"},
      {"test_interval_secs=12.5", "needs a whole number"},
      {"test_interval_secs=", "needs a whole number"},
      {"keller_gain=1e39", "'keller_gain' is out of range"},
      {"mV_per_bar=nan", "'mV_per_bar' needs a number"},
      {"ohm2740=2750.55", "in tenths"},
      {"ohm2740=-3", "in tenths"},
      {"airtest_flags=32", "from 0 to 31"},
      {"enable_fluoro=2", "0 or 1"},
      {"gprs_apn="
       "0123456789012345678901234567890123",
       "longer than its 31 characters"},
      {"SMS_phone_number=+44\t1", "control character"},
      {"ptt_hex[1]=G00D", "not a valid hex PTT identity"},
      {"BODY=4322", "the file is for body 4322 but the tag is body 4321"},
      {"metres_per_click=1", "'metres_per_click' cannot be set"},
      {"magic=BODY", "unknown key 'magic'"},
      {"cc_mode=1", "unknown key 'cc_mode'"},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    auto planned = Plan("n_ptts=0\n" + std::string(line) + "\n");
    ASSERT_TRUE(std::holds_alternative<BodyFileError>(planned));
    EXPECT_EQ(std::get<BodyFileError>(planned).line, 2);
    EXPECT_NE(std::get<BodyFileError>(planned).text.find(expected), std::string::npos)
        << std::get<BodyFileError>(planned).text;
  }
}

TEST(BodyFile, SecretsAreShownOnlyWhenAsked) {
  const BodyRecord record = SampleBody();
  // Masking happens when the record is printed, so neither secret appears in the masked text.
  const std::string masked = Record(record, 213);
  EXPECT_EQ(masked.find("pa55word"), std::string::npos);
  const std::string shown = RevealSecrets(masked, record);
  EXPECT_NE(shown.find("\nFTP_user=seal:pa55word\n"), std::string::npos);
  EXPECT_NE(shown.find("\ngprs_pass=hunter2\n"), std::string::npos);
  EXPECT_NE(shown.find("\nBT_passkey=\n"), std::string::npos);
  // Both masks are eight stars. The FTP password is as long as its mask and the GPRS password is
  // one character shorter, so the shown text is one character shorter than the masked one, and
  // both sides wrap to the same unsigned value.
  EXPECT_EQ(shown.size() - masked.size(), std::string("pa55wordhunter2").size() - 16);
}

}  // namespace
}  // namespace morvane
