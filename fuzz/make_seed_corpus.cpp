// Writes the fuzzer's seed corpus: small generated deployments and streams made
// with the encoder that carry every kind of block, regime and channel set.
//
//   make_seed_corpus FOLDER

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tdr/encoder.h"
#include "tdr/sample_deployment.h"

namespace {

using morvane::tdr::AccValues;
using morvane::tdr::CtdValues;
using morvane::tdr::DepthSample;
using morvane::tdr::InfoBlock;
using morvane::tdr::StreamEncoder;

// The start time given to each depth and CTD block; the second depth block starts 7200 after it.
constexpr std::int64_t kStart = 1600000000;

// Returns false when the file cannot be opened or when closing it fails; main folds the result
// into its exit status.
bool Save(const std::filesystem::path& folder, const std::string& name,
          const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen((folder / name).c_str(), "wb");
  if (!file) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

// Every field is derived from i, so each sample differs. For example, i = 5 gives depth 185,
// temperature 5665 and 505 on every photo channel.
DepthSample Sample(int i, int photo_channels) {
  DepthSample s;
  s.depth_raw = static_cast<std::uint16_t>((i * 37) % 3000);
  s.temperature_raw = static_cast<std::uint16_t>(5600 + (i * 13) % 400);
  s.photo.assign(static_cast<std::size_t>(photo_channels), static_cast<std::uint16_t>(i * 101));
  s.odo_raw = static_cast<std::uint16_t>(i * 3);
  s.magnetometer = {static_cast<std::uint16_t>(i * 7), static_cast<std::uint16_t>(65000 - i),
                    static_cast<std::uint16_t>(i * 300)};
  s.magnetometer_temperature = static_cast<std::int8_t>(i - 20);
  s.millimetres = static_cast<std::uint8_t>(i % 100);
  return s;
}

// A depth block of `regime` with a bit of everything inside it.
std::vector<std::uint8_t> DepthStream(std::uint8_t regime, unsigned code_version,
                                      std::uint8_t photo_channels) {
  StreamEncoder e;
  InfoBlock info;
  info.code_version = static_cast<std::uint16_t>(code_version);
  info.photo_channels = photo_channels;
  e.Info(info);
  e.StartDepthBlock(regime, kStart, 100, Sample(0, photo_channels));
  // Wet/dry, filler, GPS with two entries, and a burst of five accelerometer samples each go in
  // before a different depth sample of the first block.
  for (int i = 1; i < 12; ++i) {
    if (i == 3) e.WetDry(1);
    if (i == 4) e.Filler();
    if (i == 5) e.Gps({kStart + 5, {{3, 0x1234}, {17, 0xBEEF}}});
    if (i == 6) {
      e.StartAcc({4096, 4352, 4096});
      for (int k = 0; k < 5; ++k) e.Acc({static_cast<std::uint16_t>(4096 + k * 200), 4352, 4000});
      e.EndAcc();
    }
    e.Depth(Sample(i, photo_channels));
  }
  e.StartDry(6000, Sample(40, photo_channels));
  // Only regime 1 gets extra depth samples after the dry start, and those samples have no photo
  // channels.
  if (regime == 1) {
    for (int i = 41; i < 45; ++i) e.Depth(Sample(i, 0));
  }
  // A second depth block follows, so every stream holds two blocks.
  e.StartDepthBlock(regime, kStart + 7200, 50, Sample(50, photo_channels));
  e.Depth(Sample(51, photo_channels));
  e.EndOfData();
  return e.bytes();
}

std::vector<std::uint8_t> CtdStream(std::uint8_t ctd_regime, unsigned code_version) {
  StreamEncoder e;
  InfoBlock info;
  info.code_version = static_cast<std::uint16_t>(code_version);
  // The pressure gain depends on the code version: 30000 above 172, and 30 otherwise.
  info.pressure_gain = code_version > 172 ? 30000 : 30;
  e.Info(info);
  // v.extra gets as many entries as the encoder reports for this regime and version.
  const int channels = StreamEncoder::CtdExtraChannels(ctd_regime, code_version);
  CtdValues v{6600, 20000, 35000,
              std::vector<std::uint16_t>(static_cast<std::size_t>(channels), 0xFFF2)};
  e.StartCtd(ctd_regime, kStart, 100, 630, v);
  for (int i = 0; i < 10; ++i) {
    // Each step moves every value by a fixed amount, so no two CTD samples are equal.
    v.pressure = static_cast<std::uint16_t>(v.pressure - 150);
    v.temperature = static_cast<std::uint16_t>(v.temperature + 40);
    v.conductivity = static_cast<std::uint16_t>(v.conductivity + 300);
    for (auto& x : v.extra) x = static_cast<std::uint16_t>(x - 500);
    e.Ctd(v);
  }
  e.EndCtd();
  e.EndOfData();
  return e.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  bool ok = true;
  // Four seeds at five sizes give twenty generated deployments.
  const std::size_t sizes[] = {64, 300, 1000, 4000, 16000};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    for (std::size_t size : sizes) {
      ok &= Save(folder, "deployment_" + std::to_string(seed) + "_" + std::to_string(size),
                 morvane::tdr::MakeSampleDeployment(size, seed));
    }
  }
  // Regime 3 gets four photo channels and the other regimes none, all at code version 230.
  for (std::uint8_t regime : {1, 2, 3, 5, 6, 7, 8}) {
    ok &= Save(folder, "regime_" + std::to_string(regime),
               DepthStream(regime, 230, regime == 3 ? 4 : 0));
  }
  ok &= Save(folder, "regime_3_six_photo", DepthStream(3, 230, 6));
  // The same regime 1 stream at code version 133 instead of 230.
  ok &= Save(folder, "regime_1_all_abs", DepthStream(1, 133, 0));
  // Ten CTD regimes at three code versions each give thirty files; versions 140 and 160 fall at or
  // below the 172 pressure-gain threshold.
  for (unsigned ctd_regime : {0u, 2u, 3u, 4u, 5u, 8u, 0x0Bu, 0x0Cu, 0x1Du, 0x1Fu}) {
    for (unsigned version : {140u, 160u, 230u}) {
      ok &= Save(folder, "ctd_" + std::to_string(ctd_regime) + "_" + std::to_string(version),
                 CtdStream(static_cast<std::uint8_t>(ctd_regime), version));
    }
  }
  // Each Save result is and-ed into ok, so every file is still attempted, and any failure makes
  // the exit status 1.
  return ok ? 0 : 1;
}
