// Samples written by the encoder decode back to the same values at the precision
// of the text files.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "decode_helper.h"
#include "tdr/encoder.h"
#include "tdr/sample_deployment.h"
#include "tdr/stream_codes.h"
#include "tdr/utc_time.h"

namespace morvane::tdr {
namespace {

using testing::DecodeBytes;

constexpr std::int64_t kStart = 1700000000;  // 2023-11-14 22:13:20 UTC

// Splits text into lines, dropping the first when skip_header is set, and each line into
// tab-separated fields: a header line followed by the line x<tab>y gives one row {"x", "y"}. A
// trailing tab adds no empty last field.
std::vector<std::vector<std::string>> Rows(const std::string& text, bool skip_header = true) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  if (skip_header) std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

// std::stod throws on a cell that does not start with a number, so such a cell ends the test with
// an exception rather than a failed comparison.
double Number(const std::string& text) {
  return std::stod(text);
}

// What rounding to `decimals` places can move a value by.
double Rounding(int decimals) {
  // Rounding(2) is 0.005000001; the 1e-9 covers binary error when a value sits exactly half a unit
  // from its printed text, such as 12.345 printed as 12.35.
  return 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  // Inclusive range by modulo: Between(-120, 120) adds -120 to the engine output modulo 241.
  int Between(int low, int high) { return low + static_cast<int>(engine_() % (high - low + 1)); }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  // Mostly small steps, now and then a jump that needs an absolute value.
  std::uint16_t Walk(std::uint16_t from, int low, int high) {
    int step = Chance(10) ? Between(-3000, 3000) : Between(-120, 120);
    // The sum is an int, so a step below zero is clamped instead of wrapping: 50 with step -120
    // gives -70, clamped to low before narrowing to 16 bits.
    return static_cast<std::uint16_t>(std::clamp(from + step, low, high));
  }

 private:
  std::mt19937 engine_;
};

// regime feeds StartDepthBlock and RegimeFlags, code_version goes into the info block, and
// photo_channels sizes both the info block and each sample's photo list.
struct DepthCase {
  const char* name;
  std::uint8_t regime;
  unsigned code_version;
  std::uint8_t photo_channels;
};

TEST(RoundTrip, DepthBlocksOfEveryRegime) {
  const DepthCase cases[] = {
      {"1", 1, 230, 0},
      {"2", 2, 230, 0},
      {"3 with 4 photo", 3, 230, 4},
      {"3 with 6 photo", 3, 230, 6},
      {"5", 5, 230, 0},
      {"6", 6, 230, 0},
      {"7", 7, 230, 0},
      {"8", 8, 230, 0},
      {"1 all-absolute", 1, 133, 0},
      {"7 all-absolute", 7, 132, 0},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Seed derived from the case, e.g. regime 7 at version 132 seeds 832; both regime 3 cases
    // share seed 530 and differ only in photo channels.
    Random random(c.regime * 100 + c.code_version);
    StreamEncoder encoder;
    InfoBlock info;
    info.code_version = static_cast<std::uint16_t>(c.code_version);
    info.photo_channels = c.photo_channels;
    encoder.Info(info);

    std::vector<DepthSample> samples;
    std::vector<std::uint8_t> wet_dry;
    DepthSample s;
    s.photo.assign(c.photo_channels, 0);
    std::uint8_t state = 0;
    const std::uint16_t interval = 25;  // 0.25 s
    for (int i = 0; i < 400; ++i) {
      s.depth_raw = random.Walk(s.depth_raw, 0, 21000);
      s.temperature_raw = random.Walk(s.temperature_raw, 0, 0xEFFF);
      for (auto& p : s.photo) p = random.Walk(p, 0, 0xEFFF);
      s.odo_raw = random.Walk(s.odo_raw, 0, 0xEFFF);
      for (auto& m : s.magnetometer) m = random.Walk(m, 0, 0xEFFF);
      s.magnetometer_temperature = static_cast<std::int8_t>(random.Between(-128, 127));
      s.millimetres = static_cast<std::uint8_t>(random.Between(0, 99));
      if (i == 0) {
        // The first sample travels with the block start; later ones go through Depth after any
        // records drawn for that step.
        encoder.StartDepthBlock(c.regime, kStart, interval, s);
      } else {
        // Records the block carries between samples.
        if (random.Chance(5)) {
          // state changes only together with a WetDry record, so each pushed state is the last one
          // written.
          state = static_cast<std::uint8_t>(random.Between(0, 3));
          encoder.WetDry(state);
        }
        if (random.Chance(3)) encoder.Filler();
        if (random.Chance(2)) encoder.Gps({kStart + i, {{7, 0x1234}}});
        encoder.Depth(s);
      }
      samples.push_back(s);
      wet_dry.push_back(state);
    }
    encoder.EndOfData();
    // A line is written once the next sample has been read, with the wet/dry
    // state known by then.
    wet_dry.erase(wet_dry.begin());
    // Entry i now holds the state recorded with sample i + 1, and the final state is appended to
    // restore 400 entries: WetDry(2) written just before sample 5 becomes the expectation for row
    // 4.
    wet_dry.push_back(state);

    auto decoded = DecodeBytes(encoder.bytes());
    ASSERT_TRUE(decoded.result.ok) << decoded.result.error_text;
    const auto rows = Rows(decoded.tdr);
    // One tdr row per sample: filler, wet/dry and GPS records add none.
    ASSERT_EQ(rows.size(), samples.size());
    // These flags decide which optional columns exist; col advances only past columns that are
    // present, in the order checked below.
    const std::uint8_t flags = RegimeFlags(c.regime);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& row = rows[i];
      const DepthSample& e = samples[i];
      std::size_t col = 0;
      // Row 3, for example, expects kStart + 0.75 with milliseconds.
      EXPECT_EQ(row[col++], TimeText(kStart + i * 0.25, true));
      // depth_raw 1234 with millimetres 56 expects 123.4 + 0.056 = 123.456 when the millimetre
      // field is on, else 123.4.
      double depth = e.depth_raw * 0.1 + ((flags & kMillimetreField) ? e.millimetres * 0.001 : 0);
      EXPECT_NEAR(Number(row[col++]), depth, Rounding(3));
      if (flags & kTemperatureField) {
        EXPECT_NEAR(Number(row[col++]), e.temperature_raw * 0.05 - 273.15, Rounding(2));
      }
      if (flags & kPhotoFields) {
        for (auto p : e.photo) EXPECT_EQ(Number(row[col++]), p);
      }
      if (flags & kOdoField) {
        EXPECT_NEAR(Number(row[col++]), e.odo_raw * 0.12, Rounding(2));
      }
      if (flags & kMagnetometerFields) {
        for (auto m : e.magnetometer) {
          // Read as signed 16 bits, raw 0xEFFF is -4097 and is expected as -409.7.
          EXPECT_NEAR(Number(row[col++]), static_cast<std::int16_t>(m) * 0.1, Rounding(1));
        }
        EXPECT_EQ(Number(row[col++]), e.magnetometer_temperature);
      }
      if (flags & kWetDryColumn) {
        EXPECT_EQ(Number(row[col++]), wet_dry[i]);
      }
      // All columns consumed: the row holds nothing the flags do not call for.
      EXPECT_EQ(col, row.size());
    }
  }
}

// A wet regime 1 sample, a dry stretch of five temperatures, then a second depth block an hour
// later.
TEST(RoundTrip, DryBlockOfRegime1) {
  StreamEncoder encoder;
  DepthSample wet;
  wet.depth_raw = 55;
  wet.temperature_raw = 5700;
  encoder.StartDepthBlock(1, kStart, 100, wet);
  std::vector<std::uint16_t> dry = {5800, 5790, 6100, 5000, 5001};
  DepthSample first;
  first.temperature_raw = dry[0];
  encoder.StartDry(6000, first);
  for (std::size_t i = 1; i < dry.size(); ++i) {
    DepthSample s;
    s.temperature_raw = dry[i];
    encoder.Depth(s);
  }
  encoder.StartDepthBlock(1, kStart + 3600, 100, wet);
  encoder.EndOfData();
  auto rows = Rows(DecodeBytes(encoder.bytes()).tdr);
  // One wet line, five dry lines, one HAULOUT line and the second block's first sample: 1 + 5 + 1
  // + 1 = 8.
  ASSERT_EQ(rows.size(), 1 + dry.size() + 1 + 1);
  for (std::size_t i = 0; i < dry.size(); ++i) {
    // Dry lines are expected 60 s apart from kStart with depth 0.000, so dry[3] = 5000 is expected
    // at kStart + 180.
    EXPECT_EQ(rows[1 + i][0], TimeText(kStart + 60.0 * static_cast<double>(i), true));
    EXPECT_EQ(rows[1 + i][1], "0.000");
    EXPECT_NEAR(Number(rows[1 + i][2]), dry[i] * 0.05 - 273.15, Rounding(2));
  }
  // rfind at position 0 only matches at the start, so this is a prefix test on the line after the
  // dry lines.
  EXPECT_EQ(rows[1 + dry.size()][0].rfind("HAULOUT: ", 0), 0u);
}

TEST(RoundTrip, CtdBlocksOfEveryChannelSet) {
  const struct {
    std::uint8_t ctd_regime;
    unsigned code_version;
  } cases[] = {{0, 230},    {2, 230},    {3, 230},    {4, 230},    {5, 230},    {8, 230},
               {0x09, 230}, {0x0A, 200}, {0x0C, 140}, {0x0C, 230}, {0x19, 230}, {0x1D, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ctd_regime) * 1000 + static_cast<int>(c.code_version));
    Random random(c.ctd_regime + c.code_version);
    StreamEncoder encoder;
    InfoBlock info;
    info.code_version = static_cast<std::uint16_t>(c.code_version);
    // The gain follows the code version, yet both gains are expected to give the same division by
    // 30 below.
    info.pressure_gain = c.code_version > 172 ? 30000 : 30;
    encoder.Info(info);
    // The channel count sizes both the extra values and the expected row width.
    const int channels = StreamEncoder::CtdExtraChannels(c.ctd_regime, c.code_version);
    std::vector<CtdValues> samples;
    CtdValues v{6000, 20000, 30000, std::vector<std::uint16_t>(channels, 15000)};
    for (int i = 0; i < 200; ++i) {
      v.pressure = random.Walk(v.pressure, 600, 60000);
      v.temperature = random.Walk(v.temperature, 0, 60000);
      v.conductivity = random.Walk(v.conductivity, 200, 60000);
      for (auto& x : v.extra) x = random.Walk(x, 14001, 60000);
      if (i == 0) {
        // The 615 passed here is the offset column 1 is expected with below; column 2 uses a fixed
        // 600.
        encoder.StartCtd(c.ctd_regime, kStart, 50, 615, v);
      } else {
        encoder.Ctd(v);
      }
      samples.push_back(v);
    }
    encoder.EndCtd();
    encoder.EndOfData();
    auto decoded = DecodeBytes(encoder.bytes());
    ASSERT_TRUE(decoded.result.ok);
    auto rows = Rows(decoded.ctd);
    ASSERT_EQ(rows.size(), samples.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& row = rows[i];
      const CtdValues& e = samples[i];
      // Whole seconds, half a second apart, floored after a small nudge: sample 3 gives
      // floor(kStart + 1.505) = kStart + 1.
      EXPECT_EQ(row[0], TimeText(std::floor(kStart + 0.5 * static_cast<double>(i) + 0.005), false));
      // Pressure 6000 expects (6000 - 600) / 30 = 180.00 in column 2 and (6000 - 615) / 30 =
      // 179.50 in column 1.
      EXPECT_NEAR(Number(row[2]), (e.pressure - 600) / 30.0, Rounding(2));
      EXPECT_NEAR(Number(row[1]), (e.pressure - 615) / 30.0, Rounding(2));
      // The starting temperature 20000 expects 12.000 and the starting conductivity 30000 expects
      // 37.2500.
      EXPECT_NEAR(Number(row[4]), (e.temperature - 8000) / 1000.0, Rounding(3));
      EXPECT_NEAR(Number(row[5]), (e.conductivity - 200) / 800.0, Rounding(4));
      // With six or more extras and regime bit 0x02 set, the width and the extra columns are not
      // checked.
      if (channels >= 6 && (c.ctd_regime & 0x02)) continue;  // combined columns
      ASSERT_EQ(row.size(), 7u + channels);
      for (int k = 0; k < channels; ++k) {
        EXPECT_NE(Number(row[7 + k]), 0) << "extra channel " << k;
      }
    }
  }
}

// Depth samples every iteration, two 25-sample accelerometer bursts at iterations 20 and 40, and
// 255-satellite GPS snapshots at 25 and 50.
TEST(RoundTrip, AccelerometerBurstsAndGps) {
  Random random(99);
  StreamEncoder encoder;
  encoder.Info(InfoBlock{});
  DepthSample s;
  encoder.StartDepthBlock(2, kStart, 100, s);
  std::vector<AccValues> acc;
  std::vector<GpsSnapshot> fixes;
  for (int i = 1; i < 60; ++i) {
    if (i % 20 == 0) {
      // 4096 / 256 - 16 = 0 and 4352 / 256 - 16 = 1 under the scaling checked below.
      AccValues v{4096, 4352, 4096};
      for (int k = 0; k < 25; ++k) {
        v.x = random.Walk(v.x, 0, 60000);
        v.y = random.Walk(v.y, 0, 60000);
        v.z = random.Walk(v.z, 0, 60000);
        if (k == 0) {
          encoder.StartAcc(v);
        } else {
          encoder.Acc(v);
        }
        acc.push_back(v);
      }
      encoder.EndAcc();
    }
    if (i % 25 == 0) {
      GpsSnapshot fix{kStart + i, {}};
      for (int k = 0; k < 255; ++k) {
        fix.satellites.push_back({static_cast<std::uint8_t>(random.Between(0, 255)),
                                  static_cast<std::uint16_t>(random.Between(0, 65535))});
      }
      encoder.Gps(fix);
      fixes.push_back(fix);
    }
    encoder.Depth(s);
  }
  encoder.EndOfData();
  auto decoded = DecodeBytes(encoder.bytes());
  ASSERT_TRUE(decoded.result.ok);
  auto rows = Rows(decoded.accel);
  // Two bursts of 25 give 50 rows.
  ASSERT_EQ(rows.size(), acc.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NEAR(Number(rows[i][1]), acc[i].x / 256.0 - 16, Rounding(4));
    EXPECT_NEAR(Number(rows[i][2]), acc[i].y / 256.0 - 16, Rounding(4));
    EXPECT_NEAR(Number(rows[i][3]), acc[i].z / 256.0 - 16, Rounding(4));
  }
  // Two bursts 20 s apart: each covers the second before it, 25 samples 0.04 s apart.
  EXPECT_EQ(rows[0][0], TimeText(kStart + 18, true));
  EXPECT_EQ(rows[1][0], TimeText(kStart + 18.04, true));
  EXPECT_EQ(rows[25][0], TimeText(kStart + 38, true));

  // The gps text has no header; each line is taken from field 0 and split on spaces.
  auto gps = Rows(decoded.gps, false);
  ASSERT_EQ(gps.size(), fixes.size());
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    std::istringstream fields(gps[i][0]);
    std::string date, time;
    unsigned count, three, zero;
    // Two fields after the count are read but not checked; then each satellite gives an id and a
    // hexadecimal value.
    fields >> date >> time >> count >> three >> zero;
    EXPECT_EQ(date + " " + time, TimeText(static_cast<double>(fixes[i].time), false));
    ASSERT_EQ(count, fixes[i].satellites.size());
    for (const GpsSatellite& satellite : fixes[i].satellites) {
      unsigned id;
      std::string value;
      fields >> id >> value;
      EXPECT_EQ(id, satellite.id);
      EXPECT_EQ(std::stoul(value, nullptr, 16), satellite.value);
    }
  }
}

TEST(SampleDeployment, IsExactlyTheSizeAskedForAndTheSameForTheSameSeed) {
  for (std::size_t size : {0u, 1u, 30u, 1000u, 123457u}) {
    auto a = MakeSampleDeployment(size, 4);
    EXPECT_EQ(a.size(), size);
    // The same size and seed give identical bytes, including size 0.
    EXPECT_EQ(a, MakeSampleDeployment(size, 4));
  }
  EXPECT_NE(MakeSampleDeployment(5000, 1), MakeSampleDeployment(5000, 2));
}

TEST(SampleDeployment, ReportsWhereTheRecordedDataEnd) {
  std::vector<std::uint8_t> bytes;
  const std::size_t data = WriteSampleDeployment(
      20000, 5, [&](const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); });
  ASSERT_EQ(bytes.size(), 20000u);
  ASSERT_GT(data, 19000u);
  EXPECT_EQ(DecodeBytes(bytes).result.final_position, data) << "decoding stops at END_OF_DATA";
  // Everything from the data end to the last byte must be 0xFF.
  EXPECT_EQ(std::count(bytes.begin() + static_cast<long>(data), bytes.end(), 0xFF),
            static_cast<long>(bytes.size() - data))
      << "erased flash after it";
}

TEST(SampleDeployment, DecodesCleanlyWithEveryKindOfRecord) {
  // 2 << 20 is 2,097,152 bytes, generated with seed 8.
  auto decoded = DecodeBytes(MakeSampleDeployment(2 << 20, 8));
  EXPECT_TRUE(decoded.result.ok) << decoded.result.error_text;
  EXPECT_FALSE(decoded.result.truncated);
  // The only warning: END_OF_DATA met inside the last depth block.
  EXPECT_EQ(decoded.warnings, std::vector<std::string>{
                                  "ERROR: read_rel() found END-OF-DATA flag in the data stream"});
  EXPECT_GT(decoded.result.lines.tdr, 300000u);
  EXPECT_GT(decoded.result.lines.ctd, 1000u);
  EXPECT_GT(decoded.result.lines.gps, 50u);
  EXPECT_GT(decoded.result.lines.accel, 10000u);
  EXPECT_NE(decoded.tdr.find("\nHAULOUT: "), std::string::npos);
  // Several days.
  auto rows = Rows(decoded.tdr);
  // The first ten characters of a time text are the date, so the first and last rows must fall on
  // different days.
  EXPECT_NE(rows.front()[0].substr(0, 10), rows.back()[0].substr(0, 10));
}

}  // namespace
}  // namespace morvane::tdr
