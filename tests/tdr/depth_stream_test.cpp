// Depth blocks, INFO, GPS, wet/dry and haul-out records, and the dispatcher's
// handling of codes that do not belong.

#include <gtest/gtest.h>

#include "decode_helper.h"

namespace morvane::tdr {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::DecodeBytes;
using testing::kT0;

const char kRegime1Header[] = "DATE(UTC)\tDEPTH(m)\tTEMP(C)\n";

// START_NORMAL of `regime` at 2011-03-15 12:30:00 with a 1 s interval.
Bytes StartNormal(std::uint8_t regime, std::uint8_t interval_low = 0x64) {
  // 0xFB with the regime, the kT0 time, then a two-byte interval whose high byte is 0; 0x64 is
  // 100, the 1 s interval.
  return Concat({{0xFB, regime}, kT0, {0x00, interval_low}});
}

// Depth 0x000A prints 1.000 and temperature 0x164C prints 12.25; each pair of step bytes then adds
// to both, 0x05 giving 1.500 and 0x03, 0x01 giving 1.800 and 12.30. The end code met where a step
// is read raises a warning, yet the conversion stays ok with an empty error text.
TEST(DepthBlock, Regime1PrintsEachSampleAtItsOwnTime) {
  auto decoded =
      DecodeBytes(Concat({StartNormal(1), {0x00, 0x0A, 0x16, 0x4C, 0x05, 0x00, 0x03, 0x01, 0xFF}}));
  EXPECT_EQ(decoded.tdr, std::string(kRegime1Header) +
                             "2011/03/15 12:30:00.000\t1.000\t12.25\n"
                             "2011/03/15 12:30:01.000\t1.500\t12.25\n"
                             "2011/03/15 12:30:02.000\t1.800\t12.30\n");
  EXPECT_EQ(decoded.warnings, std::vector<std::string>{
                                  "ERROR: read_rel() found END-OF-DATA flag in the data stream"});
  EXPECT_TRUE(decoded.result.ok);
  EXPECT_EQ(decoded.result.error_text, "");
  EXPECT_EQ(decoded.result.lines.tdr, 3u);
  EXPECT_FALSE(decoded.result.truncated);
  EXPECT_FALSE(decoded.ctd_created || decoded.gps_created || decoded.accel_created);
}

// In the millimetre case, 0x07 and 0x2D add 7 and 45 mm to the depths 1.000 and 1.100, giving
// 1.007 and 1.145.
TEST(DepthBlock, LineFormatsOfEveryRegime) {
  struct Case {
    const char* name;
    Bytes info;
    std::uint8_t regime;
    Bytes values;  // first sample, one step, then the end
    const char* text;
  } cases[] = {
      {"2: depth only",
       {},
       2,
       {0x00, 0x0A, 0x02, 0xFF},
       "DATE(UTC)\tDEPTH(m)\n"
       "2011/03/15 12:30:00.000\t1.000\n2011/03/15 12:30:01.000\t1.200\n"},
      {"3: photo channels",
       testing::InfoBlock(200, 2),
       3,
       {0x00, 0x0A, 0x00, 0x07, 0x30, 0x39, 0x01, 0x01, 0x79, 0xFF},
       "DATE(UTC)\tDEPTH(m)\tPHOTO0\tPHOTO1\n"
       "2011/03/15 12:30:00.000\t1.000\t    7\t12345\n"
       "2011/03/15 12:30:01.000\t1.100\t    8\t12344\n"},
      {"5: depth in metres under a cm header",
       {},
       5,
       {0x00, 0x0A, 0xFF},
       "DATE(UTC)\tDEPTH(cm)\n2011/03/15 12:30:00.000\t1.000\n"},
      {"6: wet/dry column",
       {0xF7, 0x01},
       6,
       {0x00, 0x0A, 0xF7, 0x00, 0x01, 0xFF},
       "DATE(UTC)\tDEPTH(m)\tWETDRY\n"
       "2011/03/15 12:30:00.000\t1.000\t0\n2011/03/15 12:30:01.000\t1.100\t0\n"},
      {"7: ODO, signed magnetometer and its temperature",
       {},
       7,
       {0x00, 0x0A, 0x16, 0x4C, 0x00, 0x64, 0xFF, 0x9C, 0x00, 0x0C, 0x80, 0x00, 0xFB - 6, 0xFF},
       "DATE(UTC)\tDEPTH(m)\tTEMP(C)\tODO_DELTA(m)\tMAGX(uT)\tMAGY(uT)\tMAGZ(uT)\tMAG_TEMP(C)"
       "\tDRYNESS\n"
       "2011/03/15 12:30:00.000\t1.000\t12.25\t12.00\t-10.0\t1.2\t-3276.8\t-11\t0\n"},
      {"8: millimetre byte",
       {},
       8,
       {0x00, 0x0A, 0x07, 0x01, 0x2D, 0xFF},
       "DATE(UTC)\tDEPTH(mm)\tWETDRY\n"
       "2011/03/15 12:30:00.000\t1.007\t0\n2011/03/15 12:30:01.000\t1.145\t0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeBytes(Concat({c.info, StartNormal(c.regime), c.values}));
    EXPECT_EQ(decoded.tdr, c.text);
    EXPECT_TRUE(decoded.result.ok);
  }
}

// The first sample 0x0003 is 0.300; the next step would take it below zero, so it prints 0.000,
// and the step 0x05 then counts from 0, giving 0.500 rather than going on from the negative value.
TEST(DepthBlock, DepthBelowZeroReadsAsZeroAndLaterStepsCountFromThere) {
  auto decoded = DecodeBytes(Concat({StartNormal(2), {0x00, 0x03, 0x7D, 0x05, 0xFF}}));
  EXPECT_EQ(decoded.tdr,
            "DATE(UTC)\tDEPTH(m)\n"
            "2011/03/15 12:30:00.000\t0.300\n"
            "2011/03/15 12:30:01.000\t0.000\n"
            "2011/03/15 12:30:02.000\t0.500\n");
}

// The regime-1 header stays even though the regime-2 line after it has no temperature column; the
// second block's first depth, 0x0014, prints 2.000 at that block's own start time.
TEST(DepthBlock, LaterBlocksOfAnotherRegimeWriteNoSecondHeader) {
  Bytes second = Concat(
      {{0xFB, 0x02, 0x6F, 0x03, 0x0F, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xC8}, {0x00, 0x14, 0xFF}});
  auto decoded = DecodeBytes(Concat({StartNormal(1), {0x00, 0x0A, 0x16, 0x4C}, second}));
  EXPECT_EQ(decoded.tdr, std::string(kRegime1Header) +
                             "2011/03/15 12:30:00.000\t1.000\t12.25\n"
                             "2011/03/15 13:00:00.000\t2.000\n");
}

// The end code where the temperature should be ends the block; the one line written carries the
// new depth 1.500 with the earlier temperature, at the first sample's time.
TEST(DepthBlock, ACodeInTheTemperatureEndsTheBlockWithTheNewDepth) {
  auto decoded = DecodeBytes(Concat({StartNormal(1), {0x00, 0x0A, 0x16, 0x4C, 0x05, 0xFF}}));
  EXPECT_EQ(decoded.tdr, std::string(kRegime1Header) + "2011/03/15 12:30:00.000\t1.500\t12.25\n");
}

TEST(DepthBlock, ACodeInThePhotoGroupIsDropped) {
  // The START_NORMAL met in the first photo channel is lost: the next depth step
  // reads on and the block only ends at END_OF_DATA.
  auto decoded =
      DecodeBytes(Concat({testing::InfoBlock(200, 2),
                          StartNormal(3),
                          {0x00, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x01, 0xFB, 0x02, 0xFF}}));
  EXPECT_EQ(decoded.tdr,
            "DATE(UTC)\tDEPTH(m)\tPHOTO0\tPHOTO1\n"
            "2011/03/15 12:30:00.000\t1.000\t    1\t    2\n"
            "2011/03/15 12:30:01.000\t1.100\t    1\t    2\n"
            "2011/03/15 12:30:02.000\t1.300\t    1\t    2\n");
}

// Firmware 133 reads each sample as a plain 16-bit value rather than a step, so 0x0064, which is
// 100, prints 10.000.
TEST(DepthBlock, AllAbsoluteFirmwareReadsPlainValues) {
  auto decoded = DecodeBytes(Concat(
      {testing::InfoBlock(133), StartNormal(2), {0x00, 0x0A, 0x00, 0x64, 0xFA, 0x01, 0xFF}}));
  EXPECT_EQ(decoded.tdr,
            "DATE(UTC)\tDEPTH(m)\n"
            "2011/03/15 12:30:00.000\t1.000\n"
            "2011/03/15 12:30:01.000\t10.000\n"
            "2011/03/15 12:30:02.000\t0.000\n");  // 0xFA01 is above 21000
}

// Regime 4 has no line format: the decoder writes two marker lines into the depth file and stops
// with ok set. The final position 11 covers the 2 code bytes, 7 time bytes and 2 interval bytes,
// so the sample bytes are never read.
TEST(DepthBlock, UnknownRegimeEndsTheConversionWithoutError) {
  auto decoded = DecodeBytes(Concat({StartNormal(4), {0x00, 0x0A, 0xFB}}));
  EXPECT_EQ(decoded.tdr, "***Unknown TDR regime 4 ***\nb: Illegal stream contents (0)\n");
  EXPECT_TRUE(decoded.result.ok);
  EXPECT_EQ(decoded.result.final_position, 11u);
}

// Six channels each get a column and a step: the seven 0x01 steps add 0.1 to the depth and 1 to
// each photo value.
TEST(DepthBlock, MoreThanFourPhotoChannelsAreAllRead) {
  Bytes values = {0x00, 0x0A};
  for (int i = 0; i < 6; ++i) values.insert(values.end(), {0x00, static_cast<std::uint8_t>(i)});
  values.insert(values.end(), {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF});
  auto decoded = DecodeBytes(Concat({testing::InfoBlock(200, 6), StartNormal(3), values}));
  EXPECT_EQ(decoded.tdr,
            "DATE(UTC)\tDEPTH(m)\tPHOTO0\tPHOTO1\tPHOTO2\tPHOTO3\tPHOTO4\tPHOTO5\n"
            "2011/03/15 12:30:00.000\t1.000\t    0\t    1\t    2\t    3\t    4\t    5\n"
            "2011/03/15 12:30:01.000\t1.100\t    1\t    2\t    3\t    4\t    5\t    6\n");
}

// The HAULOUT line ends at 13:59:59, one second before the next block starts at 14:00:00; the dry
// lines print depth 0.000 with the temperatures the dry block carries.
TEST(HaulOut, DryBlockOfRegime1CarriesTemperaturesAndTheNextBlockNamesTheHaulOut) {
  Bytes next_block = Concat({{0xFB, 0x01, 0x6F, 0x03, 0x0F, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x64},
                             {0x00, 0x14, 0x16, 0x4C, 0xFF}});
  auto decoded = DecodeBytes(Concat({StartNormal(1),
                                     {0x00, 0x0A, 0x16, 0x4C, 0x05, 0x00},
                                     {0xFE, 0x17, 0x70, 0x16, 0x80, 0x01},
                                     next_block}));
  // The dry block goes on from the last wet sample's time with the new interval
  // (60 s); the haul-out starts 2 intervals after it, less a minute.
  EXPECT_EQ(decoded.tdr, std::string(kRegime1Header) +
                             "2011/03/15 12:30:00.000\t1.000\t12.25\n"
                             "2011/03/15 12:30:01.000\t1.500\t12.25\n"
                             "2011/03/15 12:30:01.000\t0.000\t14.85\n"
                             "2011/03/15 12:31:01.000\t0.000\t14.90\n"
                             "HAULOUT: 2011/03/15 12:29:03 2011/03/15 13:59:59\n"
                             "2011/03/15 14:00:00.000\t2.000\t12.25\n");
}

// The haul-out end is again one second before the next block's start, and regime 6 also decodes
// with ok set.
TEST(HaulOut, DryBlockOfOtherRegimesCarriesNothing) {
  // Regime 2 as the tag defines it; regime 6 the same way, where a literal
  // reading would take every following pair of bytes as a new interval.
  for (std::uint8_t regime : {2, 6}) {
    SCOPED_TRACE(static_cast<int>(regime));
    Bytes next_block = Concat(
        {{0xFB, regime, 0x6F, 0x03, 0x0F, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x64}, {0x00, 0x14, 0xFF}});
    auto decoded = DecodeBytes(
        Concat({StartNormal(regime), {0x00, 0x0A, 0xFE, 0x00, 0x64, 0xF7, 0x01}, next_block}));
    EXPECT_NE(decoded.tdr.find("HAULOUT: 2011/03/15 12:29:02 2011/03/15 13:59:59\n"
                               "2011/03/15 14:00:00.000\t2.000"),
              std::string::npos)
        << decoded.tdr;
    EXPECT_TRUE(decoded.result.ok);
  }
}

// The GPS file has no header line, so lines.gps equals the number of records; a GPS-only stream
// never creates the depth file.
TEST(Gps, RecordsGoToTheirOwnFileWithoutHeader) {
  Bytes satellites = {0xF2, 0x6F, 0x03, 0x0F, 0x0C, 0x1E, 0x05,
                      0x02, 0x07, 0x0A, 0x0B, 0x1F, 0xFF, 0xFF};
  Bytes none = {0xF2, 0x6F, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00};
  auto decoded = DecodeBytes(Concat({satellites, none, {0xFF}}));
  EXPECT_EQ(decoded.gps,
            "2011/03/15 12:30:05 2 3 0 7 0a0b 31 ffff\n"
            "2011/12/01 00:00:00 0 3 0\n");
  EXPECT_EQ(decoded.result.lines.gps, 2u);
  EXPECT_FALSE(decoded.tdr_created);
}

// Each of the 255 satellite entries prints as its index and four hex digits. Dropping the last
// byte leaves the record incomplete, so nothing is written and truncated is set.
TEST(Gps, ManySatellitesAndARecordCutShort) {
  Bytes record = {0xF2, 0x6F, 0x03, 0x0F, 0x0C, 0x1E, 0x05, 0xFF};
  for (int i = 0; i < 255; ++i)
    record.insert(record.end(), {static_cast<std::uint8_t>(i), 0x12, 0x34});
  auto decoded = DecodeBytes(Concat({record, {0xFF}}));
  EXPECT_EQ(decoded.result.lines.gps, 1u);
  std::string expected = "2011/03/15 12:30:05 255 3 0";
  for (int i = 0; i < 255; ++i) expected += " " + std::to_string(i) + " 1234";
  EXPECT_EQ(decoded.gps, expected + "\n");
  record.resize(record.size() - 1);
  auto cut = DecodeBytes(record);
  EXPECT_EQ(cut.gps, "") << "a record cut short is not written";
  EXPECT_TRUE(cut.result.truncated);
}

TEST(Info, ShortBlockKeepsTheFieldsItLeavesOut) {
  // 19 bytes: up to the photo channels; the accelerometer fields stay as they were.
  Bytes info = testing::InfoBlock(200, 1);
  // The length byte 19 and the resize to 2 + 19 drop the last five bytes; the photo channel count
  // still arrives, and code_version is reported as 200.
  info[1] = 19;
  info.resize(2 + 19);
  auto decoded = DecodeBytes(Concat({info, StartNormal(3), {0x00, 0x0A, 0x00, 0x05, 0xFF}}));
  EXPECT_EQ(decoded.tdr, "DATE(UTC)\tDEPTH(m)\tPHOTO0\n2011/03/15 12:30:00.000\t1.000\t    5\n");
  EXPECT_EQ(decoded.result.code_version, 200u);
}

// Bytes before the first block, even high values such as 0xF1 and 0xFF, are skipped with no
// output, and the final position grows by exactly the 7 padding bytes.
TEST(Dispatcher, SkipsBytesBeforeTheFirstBlock) {
  Bytes block = Concat({StartNormal(2), {0x00, 0x0A, 0xFF}});
  auto plain = DecodeBytes(block);
  auto padded = DecodeBytes(Concat({{0x00, 0x41, 0xF1, 0xF7, 0xF8, 0xFF, 0xFF}, block}));
  EXPECT_EQ(padded.tdr, plain.tdr);
  EXPECT_EQ(padded.result.final_position, plain.result.final_position + 7);
}

// The 26-byte INFO block puts 0xF3 right after it, and it is reported as byte 27. The same text
// goes to the warning callback, and the 0xFB after it is never reached, so no depth file is
// created.
TEST(Dispatcher, UnknownCodeStopsTheConversionWithItsPosition) {
  auto decoded = DecodeBytes(Concat({testing::InfoBlock(200), {0xF3, 0xFB}}));
  EXPECT_FALSE(decoded.result.ok);
  EXPECT_EQ(decoded.result.error_text, "Unknown code f3 at byte 27\n");
  EXPECT_EQ(decoded.warnings, std::vector<std::string>{"Unknown code f3 at byte 27\n"});
  EXPECT_FALSE(decoded.tdr_created);
}

// Empty input and input with no block start both succeed, with found_data false and no output
// created.
TEST(Dispatcher, FileWithoutBlocksSucceedsAndWritesNothing) {
  for (const Bytes& bytes : {Bytes{}, Bytes{0x00, 0x01, 0xF7, 0xFF}}) {
    auto decoded = DecodeBytes(bytes);
    EXPECT_TRUE(decoded.result.ok);
    EXPECT_FALSE(decoded.result.found_data);
    EXPECT_EQ(decoded.result.error_text, "");
    EXPECT_FALSE(decoded.tdr_created || decoded.ctd_created || decoded.gps_created ||
                 decoded.accel_created);
  }
}

// The final position 23 covers the 11-byte block start, the 2-byte sample, the 9-byte GPS record
// and the end byte; no lines are counted because no output exists.
TEST(Dispatcher, OutputsThatCannotBeCreatedFailTheConversionButDecodingGoesOn) {
  auto decoded = DecodeBytes(
      Concat({StartNormal(2),
              {0x00, 0x0A, 0xF2, 0x6F, 0x03, 0x0F, 0x0C, 0x1E, 0x05, 0x00, 0x01, 0xFF}}),
      /*can_create=*/false);
  EXPECT_FALSE(decoded.result.ok);
  EXPECT_EQ(decoded.result.error_text, "Can't create GPS data file in_gps.txt\n");
  EXPECT_EQ(decoded.result.final_position, 23u) << "every byte is still read";
  EXPECT_EQ(decoded.result.lines.tdr + decoded.result.lines.gps, 0u);
}

// Each 7-byte group opens another accelerometer block inside the last one; the decoder stops with
// a nesting error instead of exhausting the stack, and the one depth sample read before that keeps
// lines.tdr at 1.
TEST(Dispatcher, DeeplyNestedBlocksStopTheConversionInsteadOfTheStack) {
  // Accelerometer blocks opened inside each other, far deeper than any tag writes.
  Bytes bytes = StartNormal(2);
  bytes.insert(bytes.end(), {0x00, 0x0A});
  for (int i = 0; i < 100000; ++i)
    bytes.insert(bytes.end(), {0xF8, 0x10, 0x00, 0x10, 0x00, 0x10, 0x00});
  auto decoded = DecodeBytes(bytes);
  EXPECT_FALSE(decoded.result.ok);
  EXPECT_EQ(decoded.result.error_text.rfind("Blocks nested too deeply at byte ", 0), 0u);
  EXPECT_EQ(decoded.result.lines.tdr, 1u);
}

}  // namespace
}  // namespace morvane::tdr
