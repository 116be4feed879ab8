// The CTD's reading replies and calibration texts.

#include "instruments/ctd_text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

struct ReadingCase {
  const char* name;
  std::string reply;
  CtdReading expected;
};

TEST(CtdReadingReply, FieldsAndTheirDefaults) {
  // The leading zeros join the first number, which still reads as 1200. The reply is cut after 100
  // characters in all.
  const std::string padded = std::string(75, '0') + "1200,3400,5600,250,1,0.123456";
  // Missing fields fall back to 0, except the calibrated flag, which defaults to 1.
  const ReadingCase cases[] = {
      {"all six", "1200,3400,5600,250,1,0.5", {1200, 3400, 5600, 250, 1, 0.5f}},
      {"any one separator", "1200 3400;5600x250:0/2.25", {1200, 3400, 5600, 250, 0, 2.25f}},
      {"three fields", "1200,3400,5600", {1200, 3400, 5600, 0, 1, 0}},
      {"stops at a field that is no number", "1200,abc,5600,250,0,1", {1200, 0, 0, 0, 1, 0}},
      {"two separators end it", "1200,,3400", {1200, 0, 0, 0, 1, 0}},
      {"counts wrap to 16 bits", "70000,65535,1,2,1,0", {4464, 65535, 1, 2, 1, 0}},
      {"empty", "", {}},
      // The fluorescence starts at character 96; only "0.12" of it is read.
      {"only the first 100 characters", padded, {1200, 3400, 5600, 250, 1, 0.12f}},
  };
  for (const auto& c : cases) {
    // Each field is compared on its own, so a failing case names the field.
    const CtdReading r = ParseCtdReading(c.reply);
    EXPECT_EQ(r.conductivity_counts, c.expected.conductivity_counts) << c.name;
    EXPECT_EQ(r.temperature_counts, c.expected.temperature_counts) << c.name;
    EXPECT_EQ(r.pressure_counts, c.expected.pressure_counts) << c.name;
    EXPECT_EQ(r.delay_ms, c.expected.delay_ms) << c.name;
    EXPECT_EQ(r.calibrated, c.expected.calibrated) << c.name;
    EXPECT_FLOAT_EQ(r.fluorescence, c.expected.fluorescence) << c.name;
  }
}

// most_allowed is the channel's limit on non-zero coefficients, counted from c0 upward.
struct CalibrationCase {
  const char* text;
  int most_allowed;
  CtdCalibrationEntry::Outcome outcome;
  bool too_many;
};

// Coefficients are checked from c5 down. A limit of 2 allows only c1 and c0 to be non-zero, and a
// limit of 3 allows c2 as well.
TEST(CtdCalibrationText, TypedStringsByChannelLimit) {
  using E = CtdCalibrationEntry;
  const CalibrationCase cases[] = {
      {"15,0,0,0,1.5,2.5,-3", 3, E::kReady, false},
      {"15,0,0,1,0,2,3", 2, E::kReady, true},
      {"15;0;0;0;0;2;3", 2, E::kReady, false},
      {"15,1e-9,0,0,0,0,1", 3, E::kReady, true},      // c5 is not quite 0
      {"15,0,0,0,0,0,1,99,98", 2, E::kReady, false},  // beyond the sixth: ignored
      {"15,,;0,0,0,0,0,1", 2, E::kReady, false},      // empty tokens are no tokens
      {"15,1.5,2.5,-3", 3, E::kIllegal, false},
      {"15", 3, E::kIllegal, false},
      {"", 3, E::kEmpty, false},
      {",;,", 3, E::kEmpty, false},
  };
  // too_many is checked only for kReady, since the other outcomes carry no record.
  for (const auto& c : cases) {
    const CtdCalibrationEntry e = ParseCtdCalibrationText(c.text, c.most_allowed);
    EXPECT_EQ(e.outcome, c.outcome) << c.text;
    // For kIllegal and kEmpty the case's too_many value is ignored.
    if (e.outcome == E::kReady) {
      EXPECT_EQ(e.too_many, c.too_many) << c.text;
    }
  }
}

// Parsing and CtdCalibrationText are inverses here. Commas or semicolons go in, and semicolons
// come out.
TEST(CtdCalibrationText, RecordLayoutAndTextRoundTrip) {
  // 2.5 is c1 and starts at index 17.
  const CtdCalibrationEntry e = ParseCtdCalibrationText("15;0;0;0;1.5;2.5;-3", 3);
  ASSERT_EQ(e.outcome, CtdCalibrationEntry::kReady);
  // Type, then c5 .. c0 as big-endian single floats: 1.5 is 3F C0 00 00.
  EXPECT_EQ(e.record[0], 15);
  EXPECT_EQ(e.record[13], 0x3F);
  EXPECT_EQ(e.record[14], 0xC0);
  EXPECT_EQ(e.record[21], 0xC0);  // -3: C0 40 00 00
  EXPECT_EQ(e.record[22], 0x40);
  EXPECT_EQ(CtdCalibrationText(e.record), "15;0;0;0;1.5;2.5;-3");

  // A limit of 6 lets every coefficient through, so only the number formatting is tested.
  const CtdCalibrationEntry precise =
      ParseCtdCalibrationText("15,1.234567e-05,0,0,0,0.3333333,-2", 6);
  // Seven significant digits survive the trip through a single float, and exponent form is kept
  // for small values.
  EXPECT_EQ(CtdCalibrationText(precise.record), "15;1.234567e-05;0;0;0;0.3333333;-2");
}

}  // namespace
}  // namespace morvane
