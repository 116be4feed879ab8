// CTD blocks: the channel sets, the line values, the lag filter and the flags.

#include <gtest/gtest.h>

#include <cmath>

#include "decode_helper.h"
#include "tdr/number_text.h"
#include "tdr/salinity.h"

namespace morvane::tdr {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::DecodeBytes;

// The seven columns every CTD file starts with; each extra channel set appends its own columns
// after SAL_LAGGED.
const char kHeader[] =
    "DATE(UTC)\tWATER_PRESSURE(dbar)\tABS_PRESSURE(dbar)\tABS_PRESSURE_AT_SURFACE(dbar)"
    "\tTEMP(C;ITS-90)\tCOND(mS/cm)\tSAL_LAGGED(PSS-78)";

// High byte first: Word(630) gives {0x02, 0x76}.
Bytes Word(unsigned v) {
  return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// START_CTD at 2011-03-15 12:30:00, 1 s apart, surface 630, first sample
// v0 900, v1 23000, v2 35000 and the given extra channels.
Bytes StartCtd(std::uint8_t ctd_regime, const std::vector<unsigned>& extra = {},
               unsigned pressure = 900) {
  // The START_CTD code and regime, the kT0 time, Word(100) for the 1 s spacing, then the surface
  // value and the first sample's three channels.
  Bytes bytes = Concat({{0xFC, ctd_regime},
                        testing::kT0,
                        Word(100),
                        Word(630),
                        Word(pressure),
                        Word(23000),
                        Word(35000)});
  for (unsigned v : extra) bytes = Concat({bytes, Word(v)});
  return bytes;
}

std::string Fixed(double value, int precision) {
  OwnedLine text;
  AppendFixed(text, value, precision);
  return text.str();
}

// The first line of the example sample under the default parameters.
std::string ExampleLine() {
  // Under the default gain of 30 counts per dbar, (900 - 630) / 30 gives the water pressure 9.00;
  // the absolute pressure 10.00 adds the 1.00 surface value, and the salinity comes from
  // PracticalSalinity with pressure 9, conductivity 43.5 and temperature 15.
  return std::string(testing::kT0Text) + "\t9.00\t10.00\t1.00\t15.000\t43.5000\t" +
         Fixed(PracticalSalinity(9, 43.5, 15), 4);
}

// With no INFO block the defaults apply; a CTD-only stream gives one CTD line and never creates
// the depth file.
TEST(CtdBlock, ConvertsTheRawChannelsWithTheDefaultParameters) {
  auto decoded = DecodeBytes(Concat({StartCtd(0), {0xFD, 0xFF}}));
  EXPECT_EQ(decoded.ctd, std::string(kHeader) + "\n" + ExampleLine() + "\n");
  EXPECT_EQ(decoded.result.lines.ctd, 1u);
  EXPECT_TRUE(decoded.result.ok);
  EXPECT_FALSE(decoded.tdr_created);
}

TEST(CtdBlock, ExtraChannelSets) {
  struct Case {
    std::uint8_t ctd_regime;
    unsigned code_version;
    std::vector<unsigned> raw;
    const char* header;
    const char* values;
  } cases[] = {
      {1, 200, {}, "", ""},
      {2, 200, {1500}, "\tFluoro(V)", "\t1.5000"},
      {3, 200, {3200}, "\tDOxy(umol/l)", "\t100.0038"},
      {4, 200, {25000}, "\tDOxy(umol/l)", "\t250.0000"},
      {5, 200, {3000}, "\tBPhase(deg)", "\t30.0000"},
      {6, 200, {}, "", ""},
      {0x08, 200, {}, "", ""},
      {0x09, 200, {1500}, "\tFLUORO(V)", "\t1.5000"},
      {0x0A, 200, {3000}, "\tBPhase(deg)", "\t30.0000"},
      {0x0A,
       230,
       {1, 2, 1000, 50, 10, 3},
       "\tdOxygen(dPhi)\tOxygenConcentration(uM)\tOxyBackground(uV)\tOxyAmbient(uV)\tOxyStatus",
       "\t65538.000\t16.0000\t3200.0000\t640.0000\t3.0000"},
      // With FLUORO(V) first, the combined column still adds channels 0 and 1.
      {0x0B,
       230,
       {1000, 1, 2, 1000, 50, 10, 3},
       "\tFLUORO(V)\tdOxygen(dPhi)\tOxygenConcentration(uM)\tOxyBackground(uV)\tOxyAmbient(uV)"
       "\tOxyStatus",
       "\t65537.000\t2.0000\t16.0000\t3200.0000\t640.0000\t3.0000"},
      {0x0C, 140, {1, 2, 3}, "\tPhoto2\tPhoto2\tPhoto3", "\t1.0000\t2.0000\t3.0000"},
      {0x0C, 160, {0xFFF2}, "\tPPFD(umol/m2/s)", "\t-14.0000"},
      {0x0C, 160, {15000}, "\tPPFD(umol/m2/s)", "\t1.0000"},
      {0x0C, 200, {0xFFF2}, "\tPPFD(umol/m2/s)", "\t51.5220"},
      {0x18, 200, {25000}, "\tINTERNAL_TEMP(C)", "\t20.0000"},
      {0x1D,
       160,
       {1500, 0xFFF2, 25000},
       "\tFLUORO(V)\tPPFD(umol/m2/s)\tINTERNAL_TEMP(C)",
       "\t1.5000\t-14.0000\t20.0000"},
      // Bit 0x02 and six channels: the first two are combined here too.
      {0xFF,
       140,
       {1, 300, 1, 2, 3, 5000},
       "\tFLUORO(V)\tBPhase(deg)\tPhoto2\tPhoto2\tPhoto3\tINTERNAL_TEMP(C)",
       "\t3.001\t1.0000\t2.0000\t3.0000\t0.0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("regime " + std::to_string(c.ctd_regime) + ", firmware " +
                 std::to_string(c.code_version));
    // Firmware above 172 reads the pressure gain in thousandths, so 30000 and 30 both mean 30
    // counts per dbar, and the base columns stay those of ExampleLine.
    const unsigned gain = c.code_version > 172 ? 30000 : 30;
    auto decoded = DecodeBytes(Concat({testing::InfoBlock(c.code_version, 0, 1000, gain),
                                       StartCtd(c.ctd_regime, c.raw),
                                       {0xFD, 0xFF}}));
    EXPECT_EQ(decoded.ctd,
              std::string(kHeader) + c.header + "\n" + ExampleLine() + c.values + "\n");
  }
}

TEST(CtdBlock, SecondLineFiltersConductivityWithTheLagCoefficient) {
  // Steps: v0 +30, v1 0, v2 +100 (conductivity 43.625).
  const Bytes steps = {0x1E, 0x00, 0x64, 0xFD, 0xFF};
  // With the default 1000 ms lag and 1 s spacing the exponent is -1, so a is about 0.368 and the
  // lagged conductivity is about 43.5 + 0.632 * 0.125 = 43.579.
  const double a = std::exp(-1000.0 / 1000.0);
  const double lagged = a * 43.5 + (1 - a) * 43.625;
  auto decoded = DecodeBytes(Concat({StartCtd(0), steps}));
  // The second line is one second later and shows the raw 43.6250 in COND, while only the salinity
  // uses the lagged value; (930 - 630) / 30 gives 10.00.
  const std::string second = "2011/03/15 12:30:01\t10.00\t11.00\t1.00\t15.000\t43.6250\t" +
                             Fixed(PracticalSalinity(10, lagged, 15), 4) + "\n";
  EXPECT_EQ(decoded.ctd, std::string(kHeader) + "\n" + ExampleLine() + "\n" + second);

  // A lag time constant of 0 keeps the coefficient it had: 0 at the start, no lag.
  auto unlagged = DecodeBytes(Concat({testing::InfoBlock(170, 0, 0), StartCtd(0), steps}));
  // The salinity after 43.6250 must be the one computed from the unlagged 43.625.
  EXPECT_NE(unlagged.ctd.find("\t43.6250\t" + Fixed(PracticalSalinity(10, 43.625, 15), 4)),
            std::string::npos)
      << unlagged.ctd;
}

TEST(CtdBlock, PressureGainOfNewerFirmwareIsInThousandthsAndMovesTheOffset) {
  // 16.5 counts per dbar: the sensor whose offset is 16384.
  auto decoded = DecodeBytes(Concat(
      {testing::InfoBlock(200, 0, 1000, 16500), StartCtd(0, {}, 16384 + 165), {0xFD, 0xFF}}));
  // 165 counts above the 16384 offset, at 16.5 counts per dbar, give 10.00 dbar.
  EXPECT_NE(decoded.ctd.find("\t10.00\t"), std::string::npos) << decoded.ctd;
}

// 59.996 s rounds to 60.00 and prints 12:31:00, while 59.994 rounds to 59.99 and is cut to
// 12:30:59; the text starts with the date, so WriteCtdLine writes no header itself.
TEST(CtdBlock, TimeIsRoundedToTheNearestHundredthThenCut) {
  testing::DecoderOver decoder(Bytes{});
  // The CTD output is created before any line is written and closed before its text is read.
  decoder.ctd().Create();
  const CtdChannelSet none;
  CtdSample sample{900, 23000, 35000};
  for (double fraction : {0.996, 0.994}) {
    decoder->state().ctd_time = testing::kT0Seconds + 59 + fraction;
    decoder->WriteCtdLine(sample, none, 0);
  }
  decoder.ctd().Close();
  EXPECT_EQ(decoder.ctd().text().substr(0, 20), "2011/03/15 12:31:00\t");
  EXPECT_EQ(decoder.ctd().text().substr(decoder.ctd().text().find('\n') + 1, 20),
            "2011/03/15 12:30:59\t");
}

// START_NORMAL ends the CTD block here, and the END_CTD after the depth step then ends the depth
// block cleanly: depth 1.000, then 1.100, with no warning.
TEST(CtdBlock, BlockEndedByStartNormalLeavesItsFlagSoALaterEndCtdEndsTheDepthBlock) {
  Bytes depth = Concat({{0xFB, 0x02}, testing::kT0, {0x00, 0x64, 0x00, 0x0A, 0x01, 0xFD, 0xFF}});
  auto decoded = DecodeBytes(Concat({StartCtd(0), depth}));
  EXPECT_EQ(decoded.tdr,
            "DATE(UTC)\tDEPTH(m)\n"
            "2011/03/15 12:30:00.000\t1.000\n2011/03/15 12:30:01.000\t1.100\n");
  EXPECT_TRUE(decoded.warnings.empty());
}

// The depth block has one sample when the CTD block starts; once that block ends, the step 0x05
// carries the depth from 1.000 to 1.500 one interval later.
TEST(CtdBlock, BlockInsideADepthBlockIsReadWholeAndTheDepthGoesOn) {
  Bytes depth = Concat({{0xFB, 0x02}, testing::kT0, {0x00, 0x64, 0x00, 0x0A}});
  auto decoded = DecodeBytes(Concat({depth, StartCtd(0), {0xFD, 0x05, 0xFF}}));
  EXPECT_EQ(decoded.tdr,
            "DATE(UTC)\tDEPTH(m)\n"
            "2011/03/15 12:30:00.000\t1.000\n2011/03/15 12:30:01.000\t1.500\n");
  EXPECT_EQ(decoded.result.lines.ctd, 1u);
}

// The reference temperatures are IPTS-68, so they are divided by 1.00024 to match the ITS-90
// input; 42.914 mS/cm is the conductivity of standard sea water, so multiplying by it turns the
// ratio into a conductivity.
TEST(Salinity, Pss78CheckValue) {
  // Conductivity ratio 1.888091 at 40 degC (IPTS-68) and 10000 dbar.
  EXPECT_NEAR(PracticalSalinity(10000, 1.888091 * 42.914, 40 / 1.00024), 40.0000, 0.00005);
  // Standard sea water.
  EXPECT_NEAR(PracticalSalinity(0, 42.914, 15 / 1.00024), 35.0, 1e-6);
}

// Zero or negative conductivity gives salinity 0, and a negative pressure gives the same result as
// 0 dbar.
TEST(Salinity, NoRatioMeansZeroAndNegativePressureCountsAsSurface) {
  EXPECT_EQ(PracticalSalinity(10, 0, 10), 0);
  EXPECT_EQ(PracticalSalinity(10, -5, 10), 0);
  EXPECT_EQ(PracticalSalinity(-3, 40, 10), PracticalSalinity(0, 40, 10));
}

}  // namespace
}  // namespace morvane::tdr
