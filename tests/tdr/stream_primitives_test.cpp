// The byte-level pieces: relative values and control codes, timestamps, time
// texts and the byte reader's position and progress.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

#include "decode_helper.h"
#include "tdr/stream_codes.h"
#include "tdr/utc_time.h"

namespace morvane::tdr {
namespace {

using testing::Bytes;

using testing::DecoderOver;

// Each case starts the value at start and checks it after every read_rel that returns 0, then
// expects final_code from one more read_rel.
struct RelCase {
  const char* name;
  std::uint16_t start;
  Bytes bytes;
  std::vector<std::uint16_t> values;  // after each read_rel that returns 0
  std::uint8_t final_code;            // code of the read_rel after them
  bool force_absolute = false;
};

TEST(ReadRel, UpdatesValuesAndHandsBackCodes) {
  // As the cases expect, 100 plus byte 0x05 gives 105, 0x80 takes 8 off to 97, and 0xFA with 0x01
  // 0x2C sets 300 outright; 0x79 takes 1 off, 0xF0 takes 120, 0x78 adds 120, and 0x7D from 3 wraps
  // to 65534. Forced absolute reads two bytes as one value even when the first is 0xFA, yet 0xF1
  // is still skipped and 0xFB still handed back.
  const RelCase cases[] = {
      {"add, subtract, absolute", 100, {0x05, 0x80, 0xFA, 0x01, 0x2C}, {105, 97, 300}, 0xFF},
      {"largest steps", 1000, {0x79, 0xF0, 0x78, 0x00}, {999, 879, 999, 999}, 0xFF},
      {"step below zero wraps", 3, {0x7D}, {65534}, 0xFF},
      {"filler", 0, {0xF1, 0x03, 0xF1, 0xF1, 0x03}, {3, 6}, 0xFF},
      {"START_NORMAL handed back", 7, {0xFB}, {}, 0xFB},
      {"START_DRY handed back", 7, {0xFE}, {}, 0xFE},
      {"END_OF_DATA", 7, {0xFF, 0x05}, {}, 0xFF},
      {"stray END_ACC and END_CTD are skipped", 7, {0xF9, 0x01, 0xFD, 0x02}, {8, 10}, 0xFF},
      {"unused codes are skipped", 7, {0xF3, 0x01, 0xF4, 0xF5, 0x02}, {8, 10}, 0xFF},
      {"wet/dry record inside a value", 7, {0xF7, 0x01, 0x02}, {9}, 0xFF},
      {"absolute value cut short", 7, {0xFA, 0x01}, {}, 0xFF},
      {"forced absolute", 7, {0x12, 0x34, 0xFA, 0x01}, {0x1234, 0xFA01}, 0xFF, true},
      {"forced absolute still reads codes", 7, {0xF1, 0x12, 0x34, 0xFB}, {0x1234}, 0xFB, true},
  };
  for (const RelCase& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderOver decoder(c.bytes);
    std::uint16_t value = c.start;
    for (std::uint16_t expected : c.values) {
      ASSERT_EQ(decoder->read_rel(value, c.force_absolute), 0);
      EXPECT_EQ(value, expected);
    }
    const std::uint16_t before = value;
    EXPECT_EQ(decoder->read_rel(value, c.force_absolute), c.final_code);
    // Any nonzero code leaves the value as it was, including an absolute value cut short, which
    // reports 0xFF.
    EXPECT_EQ(value, before) << "a code must leave the value alone";
  }
}

TEST(ReadRel, WarnsAboutCodesThatDoNotBelong) {
  // With no accelerometer or CTD block open, their end markers, an unused code and end-of-data
  // each log one warning in order; the loop stops at 0xFF.
  DecoderOver decoder({0xF9, 0x00, 0xFD, 0x00, 0xF4, 0x00, 0xFF});
  std::uint16_t value = 0;
  while (decoder->read_rel(value, false) == 0) {
  }
  EXPECT_EQ(
      decoder.warnings(),
      (std::vector<std::string>{"ERROR: read_rel() found END_ACC flag in the data stream",
                                "ERROR: read_rel() found END_CTD flag in the data stream",
                                "ERROR: read_rel() encountered unexpected control code f4",
                                "ERROR: read_rel() found END-OF-DATA flag in the data stream"}));
  // None of these codes changes the wet/dry state.
  EXPECT_EQ(decoder->state().wet_dry, 0);
}

// Once the matching block flags are set, the same end markers are returned to the caller without
// warnings.
TEST(ReadRel, EndMarkersOfOpenBlocksAreHandedBack) {
  DecoderOver decoder({0xF9, 0xFD});
  decoder->state().acc_block = true;
  decoder->state().ctd_block = true;
  std::uint16_t value = 0;
  EXPECT_EQ(decoder->read_rel(value, false), 0xF9);
  EXPECT_EQ(decoder->read_rel(value, false), 0xFD);
  EXPECT_TRUE(decoder.warnings().empty());
}

// kT0 yields 1300192200 whole seconds and consumes exactly seven bytes.
TEST(ReadTime, ReadsSevenBinaryBytesAsUtcIgnoringHundredths) {
  DecoderOver decoder(testing::kT0);
  double time = 0;
  ASSERT_TRUE(decoder->read_time(time));
  EXPECT_EQ(time, 1300192200.0);
  EXPECT_EQ(decoder.reader().position(), 7u);
}

TEST(ReadTime, FailsAndRaisesTheEndFlagWhenCutShort) {
  // Only four of the seven bytes: the read fails, keeps the previous time, sets end and does not
  // move the position.
  DecoderOver decoder({0x6F, 0x03, 0x0F, 0x0C});
  double time = 5;
  EXPECT_FALSE(decoder->read_time(time));
  EXPECT_EQ(time, 5);
  EXPECT_TRUE(decoder.reader().end());
  EXPECT_EQ(decoder.reader().position(), 0u) << "a failed read does not advance";
}

TEST(ReadUnint, IsHighByteFirst) {
  // 0x16 0x4C gives 0x164C = 5708; the lone 0x01 left is too short, so the second read fails and
  // keeps 5708.
  DecoderOver decoder({0x16, 0x4C, 0x01});
  std::uint16_t value = 0;
  ASSERT_TRUE(decoder->read_unint(value));
  EXPECT_EQ(value, 5708);
  EXPECT_FALSE(decoder->read_unint(value));
  EXPECT_EQ(value, 5708);
}

TEST(UtcSeconds, CarriesOutOfRangeFieldsLikeTimegm) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Every value a stream byte can hold, so also month 0 and 200, day 0 and 255.
    int fields[6];
    // Raw bytes 0 to 255 per field; fields[1] is a 1-based month, so 0 becomes tm_mon -1 and both
    // sides carry it back into the previous year.
    for (int& f : fields) f = static_cast<int>(random() % 256);
    std::tm tm{};
    tm.tm_year = fields[0];
    tm.tm_mon = fields[1] - 1;
    tm.tm_mday = fields[2];
    tm.tm_hour = fields[3];
    tm.tm_min = fields[4];
    tm.tm_sec = fields[5];
    const std::int64_t expected = timegm(&tm);
    ASSERT_EQ(UtcSeconds(1900 + fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]),
              expected)
        << fields[0] << " " << fields[1] << " " << fields[2] << " " << fields[3] << " " << fields[4]
        << " " << fields[5];
  }
}

TEST(TimeText, MatchesStrftimeAcrossTheStreamsRange) {
  std::mt19937_64 random(11);
  TimeFormatter formatter;  // one formatter, so its cache is exercised too
  auto line = std::make_unique<OwnedLine>();
  std::int64_t previous = 0;
  // Three draws in four step -70 to +70 s from the previous time; i = 0 always draws from the full
  // range, so the initial previous of 0 is never used.
  for (int i = 0; i < 20000; ++i) {
    // 1900 to 2300, and now and then a neighbour of the last time.
    std::int64_t seconds = static_cast<std::int64_t>(random() % 12623400000ull) - 2208988800ll;
    // Mostly close to the last one, across minutes, hours and days.
    if (i % 4 != 0) seconds = previous + static_cast<std::int64_t>(random() % 141) - 70;
    previous = seconds;
    std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char expected[64];
    std::strftime(expected, sizeof expected, "%Y/%m/%d %H:%M:%S", &tm);
    // The line is cleared each time so only this call's text is compared.
    line->clear();
    formatter.AppendSeconds(*line, seconds);
    ASSERT_EQ(line->str(), expected) << seconds;
  }
}

// Milliseconds are rounded first and seconds shown without them are cut after that: .9996 rounds
// up to the next second in both forms, while 59.5 without milliseconds still shows :59.
TEST(TimeText, RoundsMillisecondsAndCarriesIntoTheNextSecond) {
  struct {
    double time;
    bool with_ms;
    const char* text;
  } cases[] = {
      {1300192200.0, true, "2011/03/15 12:30:00.000"},
      {1300192200.9996, true, "2011/03/15 12:30:01.000"},
      {1300192200.9996, false, "2011/03/15 12:30:01"},
      {1300192200.9994, true, "2011/03/15 12:30:00.999"},
      {1300192200.25, true, "2011/03/15 12:30:00.250"},
      {1300192259.5, false, "2011/03/15 12:30:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.time, c.with_ms), c.text) << c.time;
}

TEST(TimeText, LeavesTheProcessTimeZoneAlone) {
  // A local zone with a nonzero offset from UTC; both the formatter and a full decode must still
  // print 12:30:00 for 1300192200.
  setenv("TZ", "America/New_York", 1);
  tzset();
  EXPECT_EQ(TimeText(1300192200.0, false), "2011/03/15 12:30:00");
  testing::Decoded decoded = testing::DecodeBytes(
      testing::Concat({{0xFB, 0x02}, testing::kT0, {0x00, 0x64, 0x00, 0x0A, 0xFF}}));
  EXPECT_NE(decoded.tdr.find("2011/03/15 12:30:00.000\t1.000"), std::string::npos);
  // Formatting and decoding leave TZ as set; it is cleared and tzset rerun afterward.
  EXPECT_STREQ(getenv("TZ"), "America/New_York");
  unsetenv("TZ");
  tzset();
}

TEST(NumberText, FixedDecimalsMatchPrintf) {
  std::mt19937_64 random(5);
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                -2.5,
                                0.125,
                                0.0625,
                                1e-9,
                                -1e-9,
                                4294967295.5,
                                4294967296.5,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                35.16985,
                                12.250000000000028};
  for (int i = 0; i < 200000; ++i) {
    // Decimals 1 to 4, magnitudes 10^-4 to 10^9, values drawn in steps of a millionth of the
    // magnitude across [-magnitude, magnitude].
    const int decimals = 1 + static_cast<int>(random() % 4);
    const double unit = std::pow(10.0, -decimals);
    const double magnitude = std::pow(10.0, static_cast<double>(random() % 14) - 4);
    double v = (static_cast<double>(random() % 2000001) - 1000000.0) / 1000000.0 * magnitude;
    if (i % 3 == 0) {  // on or next to a rounding tie
      // Every third value is moved onto a halfway point, then one ulp toward +1e300 or -1e300 by
      // the parity of i; every ninth is put back on a halfway point. With 2 decimals, 1.234
      // becomes (123 + 0.5) * 0.01 = 1.235 before the nudge.
      v = (std::round(v / unit) + 0.5) * unit;
      v = std::nextafter(v, (i % 2) ? 1e300 : -1e300);
      if (i % 9 == 0) v = (std::round(v / unit) + 0.5) * unit;
    }
    values.push_back(v);
  }
  auto line = std::make_unique<OwnedLine>();
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (int decimals = 1; decimals <= 4; ++decimals) {
      char expected[400];
      // printf's own output at each decimal count is the reference, including signed zero, NaN and
      // the infinities.
      std::snprintf(expected, sizeof expected, "%.*f", decimals, values[i]);
      line->clear();
      AppendFixed(*line, values[i], decimals);
      ASSERT_EQ(line->str(), expected) << values[i] << " with " << decimals;
    }
  }
}

TEST(ByteReader, ReportsProgressOnlyOnMultiplesOf1024) {
  Bytes bytes(5000, 0);
  MemorySource source(bytes);
  ByteReader reader(source);
  std::vector<std::uint64_t> calls;
  reader.set_progress([&](std::uint64_t position) { calls.push_back(position); });
  std::uint8_t b, block[7];
  // 1020 single bytes then a 7-byte read end at 1027, passing 1024 without a call; 2044 plus 4
  // lands on 2048, which is reported, and the byte loop then reports 3072 and 4096 but not 5000.
  for (int i = 0; i < 1020; ++i) reader.ReadByte(b);
  reader.ReadBytes(block, 7);  // steps over 1024 without landing on it
  while (reader.position() < 2044) reader.ReadByte(b);
  reader.ReadBytes(block, 4);  // lands on 2048
  while (reader.ReadByte(b)) {
  }
  EXPECT_EQ(calls, (std::vector<std::uint64_t>{2048, 3072, 4096}));
  EXPECT_EQ(reader.position(), 5000u);
  // After the failed last read, both end and ran_out are set.
  EXPECT_TRUE(reader.end());
  EXPECT_TRUE(reader.ran_out());
}

}  // namespace
}  // namespace morvane::tdr
