/*
 * Generates a pseudo-random dive record through StreamEncoder and hands its bytes to a sink. Write
 * picks the deployment's parameters and writes the info block. It then repeats Cycle (surface
 * interval, dive, optional CTD profile and haul-out) until a Fits check reports no room. Each Fits
 * check keeps one byte free for the end code. Encoded bytes go to the sink in pieces, and the rest
 * of the target is filled with 0xFF.
 */
#include "tdr/sample_deployment.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "tdr/encoder.h"
#include "tdr/utc_time.h"

namespace morvane::tdr {
namespace {

// Draws from the engine's raw output only: the standard distributions differ
// between libraries, and the same seed must give the same file everywhere.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // The 32-bit engine output divided by 2^32 lies in [0, 1).
  double Uniform() { return engine_() / 4294967296.0; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  int Integer(int low, int high) {  // both included
    // Uniform() stays below 1, so Integer(1, 12) gives 1 + floor(u x 12) and never 13.
    return low + static_cast<int>(Uniform() * (high - low + 1));
  }
  bool Chance(double p) { return Uniform() < p; }
  double Normal(double mean, double sigma) {
    // This is the Box-Muller transform; the lower bound keeps the log finite when the engine
    // returns 0.
    double u = std::max(Uniform(), 1e-12);
    return mean + sigma * std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * Uniform());
  }

 private:
  std::mt19937 engine_;
};

std::uint16_t Clamp16(double v, double low = 0, double high = 65535) {
  // Rounds to the nearest value after clamping, so 65535.7 gives 65535 and any negative value
  // gives 0.
  return static_cast<std::uint16_t>(std::lround(std::clamp(v, low, high)));
}

// Water column of the deployment area.
struct Ocean {
  double surface_temperature = 14;
  double deep_temperature = 4;
  double mixed_layer = 30;  // m
  double Temperature(double depth) const {
    if (depth <= mixed_layer) return surface_temperature;
    // Below the mixed layer the difference to deep water decays with an 80 m scale, so 80 m under
    // the layer 37 percent of it is left.
    return deep_temperature +
           (surface_temperature - deep_temperature) * std::exp(-(depth - mixed_layer) / 80);
  }
  // Conductivity of water of salinity about 34.5 at this temperature, mS/cm.
  double Conductivity(double temperature) const { return 29.0 + 0.93 * temperature; }
};

class DeploymentWriter {
 public:
  // sink_ keeps a reference, so the function passed in must outlive the writer.
  DeploymentWriter(std::size_t bytes, std::uint32_t seed,
                   const std::function<void(const std::uint8_t*, std::size_t)>& sink)
      : target_(bytes), random_(seed), sink_(sink) {}

  // Returns the bytes of recorded data.
  std::size_t Write() {
    // Intervals are in hundredths of a second (see Step), so 100 gives one sample per second.
    info_.tdr_interval = random_.Chance(0.5) ? 100 : 200;
    info_.ctd_interval = 100;
    ctd_regime_ = kCtdRegimes[random_.Integer(0, 3)];
    ocean_.surface_temperature = random_.Uniform(8, 22);
    ocean_.deep_temperature = random_.Uniform(1, 6);
    ocean_.mixed_layer = random_.Uniform(10, 60);
    // Somewhere in 2020-2030, at a whole minute.
    now_ = UtcSeconds(2020 + random_.Integer(0, 9), random_.Integer(1, 12), random_.Integer(1, 28),
                      random_.Integer(0, 23), random_.Integer(0, 59), 0);
    if (Fits(26)) {
      encoder_.Info(info_);
      while (Cycle()) {
      }
    }
    // Every Fits check keeps one byte free, so the end code is written as long as the stream is
    // still below the target.
    if (encoder_.size() < target_) encoder_.EndOfData();
    Drain();
    // Only the drained data counts as recorded; the 0xFF fill after it does not.
    const std::size_t data = written_;
    // Erased flash after the data.
    std::vector<std::uint8_t> erased(64 * 1024, 0xFF);
    while (written_ < target_) {
      std::size_t n = std::min(erased.size(), target_ - written_);
      sink_(erased.data(), n);
      written_ += n;
    }
    return data;
  }

 private:
  static constexpr std::uint8_t kCtdRegimes[4] = {0x19, 0x1B, 0x1D, 0x08};

  // Room for `bytes` more and the END_OF_DATA code.
  bool Fits(std::size_t bytes) const { return encoder_.size() + bytes + 1 <= target_; }

  void Drain() {
    std::vector<std::uint8_t> bytes = encoder_.Take();
    if (!bytes.empty()) sink_(bytes.data(), bytes.size());
    written_ += bytes.size();
  }
  void DrainNow() {
    // Hands pending bytes over once 1 MiB has built up, so memory stays bounded for large targets.
    if (encoder_.bytes().size() >= (1u << 20)) Drain();
  }

  double Step() const { return info_.tdr_interval * 0.01; }

  DepthSample Sample(double depth) {
    DepthSample s;
    // Depth is stored in tenths of a metre, capped at 21000 (2100 m). Temperature is stored in
    // steps of 0.05 K from absolute zero, so 10 degC gives (10 + 273.15) / 0.05 = 5663.
    s.depth_raw = Clamp16(depth * 10, 0, 21000);
    // The sensor follows the water with a lag.
    sensed_temperature_ += (ocean_.Temperature(depth) - sensed_temperature_) * 0.15;
    s.temperature_raw = Clamp16((sensed_temperature_ + random_.Normal(0, 0.02) + 273.15) / 0.05);
    return s;
  }

  // Writes one depth sample (and now and then a filler before it).
  bool Put(double depth) {
    if (!Fits(8)) return false;
    if (random_.Chance(0.001)) encoder_.Filler();
    encoder_.Depth(Sample(depth));
    time_ += Step();
    DrainNow();
    return true;
  }

  // One surface interval, dive and what follows it. False when the size is reached.
  bool Cycle() {
    if (!Fits(40)) return false;
    if (hauled_out_) {
      encoder_.WetDry(0);
      hauled_out_ = false;
    }
    block_start_ = now_;
    time_ = static_cast<double>(now_);
    // Each cycle opens a depth block with regime 1 at a whole second, with its first sample near
    // the surface.
    encoder_.StartDepthBlock(1, now_, info_.tdr_interval, Sample(random_.Uniform(0, 0.5)));
    time_ += Step();

    // At the surface: breathing, a GPS snapshot now and then.
    int surface_samples = static_cast<int>(random_.Uniform(60, 300) / Step());
    for (int i = 0; i < surface_samples; ++i) {
      // A GPS snapshot comes only in the middle of the surface interval, in about 30 percent of
      // cycles.
      if (i == surface_samples / 2 && random_.Chance(0.3) && !Gps()) return false;
      if (!Put(std::max(0.0, random_.Normal(0.3, 0.2)))) return false;
    }

    // The dive: descent, bottom, ascent, with accelerometer bursts.
    const double max_depth = std::min(1800.0, 10 + std::pow(random_.Uniform(), 2.5) * 600);
    const double descent = random_.Uniform(0.8, 1.6), ascent = random_.Uniform(0.6, 1.2);
    const double bottom_time = random_.Uniform(30, 600);
    double depth = 0;
    int sample = 0;
    auto next = [&]() {
      // Every 40th sample of the dive is preceded by an accelerometer burst.
      if (++sample % 40 == 0 && !AccBurst()) return false;
      return Put(depth);
    };
    while (depth < max_depth) {
      depth = std::min(max_depth, depth + descent * Step());
      if (!next()) return false;
    }
    for (double t = 0; t < bottom_time; t += Step()) {
      // On the bottom the depth wanders in normal steps but stays within 80 to 105 percent of the
      // dive's maximum.
      depth = std::clamp(depth + random_.Normal(0, 0.4), max_depth * 0.8, max_depth * 1.05);
      if (!next()) return false;
    }
    // The ascent's start time and depth let the CTD profile cover that same ascent, which is
    // written after its depth samples.
    const std::int64_t ascent_start = static_cast<std::int64_t>(time_);
    const double ascent_from = depth;
    while (depth > 0) {
      depth = std::max(0.0, depth - ascent * Step());
      if (!next()) return false;
    }
    if (max_depth > 50 && random_.Chance(0.15) && !CtdProfile(ascent_start, ascent_from, ascent)) {
      return false;
    }
    // A haul-out about once a day: the animal's dives take some 10 to 30 minutes.
    if (random_.Chance(0.02) && !HaulOut()) return false;
    // The next block starts a whole second past the last sample, so block start times keep
    // increasing.
    now_ = static_cast<std::int64_t>(std::ceil(time_)) + 1;
    return true;
  }

  bool Gps() {
    GpsSnapshot snapshot;
    snapshot.time = static_cast<std::int64_t>(time_);
    // A snapshot holds 3 to 12 satellites, each with an id of 1 to 32 and a 16-bit value.
    int satellites = random_.Integer(3, 12);
    if (!Fits(8 + 3 * static_cast<std::size_t>(satellites))) return false;
    for (int i = 0; i < satellites; ++i) {
      snapshot.satellites.push_back({static_cast<std::uint8_t>(random_.Integer(1, 32)),
                                     static_cast<std::uint16_t>(random_.Integer(0, 65535))});
    }
    encoder_.Gps(snapshot);
    return true;
  }

  bool AccBurst() {
    const int samples = 25;
    if (!Fits(8 + 9 * samples + 1)) return false;
    // The burst has 25 samples with a phase step of 0.9 rad. x follows sin(pitch) plus a stroke
    // oscillation and z follows cos(pitch), each scaled by 256 around 4096.
    double phase = random_.Uniform(0, 2 * std::numbers::pi);
    const double stroke = random_.Uniform(0.1, 0.6), pitch = random_.Uniform(-0.5, 0.5);
    auto at = [&](int i) {
      double a = phase + i * 0.9;
      return AccValues{Clamp16(4096 + 256 * (std::sin(pitch) + stroke * std::sin(a))),
                       Clamp16(4096 + 256 * (0.1 * std::cos(a) + random_.Normal(0, 0.05))),
                       Clamp16(4096 + 256 * (std::cos(pitch) + random_.Normal(0, 0.05)))};
    };
    encoder_.StartAcc(at(0));
    for (int i = 1; i < samples; ++i) encoder_.Acc(at(i));
    encoder_.EndAcc();
    return true;
  }

  // Plausible raw values of the extra channels of the deployment's CTD regime.
  void AddExtraChannels(CtdValues& v, double depth, double temperature) {
    auto add = [&v](double raw) { v.extra.push_back(Clamp16(raw)); };
    const double light = std::exp(-depth / 25);
    // Bits of the regime choose the channels: 0x01, 0x04 and 0x10 add one each and 0x02 adds six.
    // So 0x19 gives two, 0x1B eight, 0x1D three and 0x08 none.
    if (ctd_regime_ & 0x01)
      add(80 + 1500 * std::exp(-std::pow((depth - 30) / 20, 2)) + random_.Normal(0, 3));
    if (ctd_regime_ & 0x02) {  // phase as two words, concentration, background, ambient, status
      const double phase = 32000 + 40 * depth + random_.Normal(0, 20);
      add(0);
      add(phase);
      add(260 - 0.3 * std::min(depth, 400.0) + random_.Normal(0, 1));
      add(90 + random_.Normal(0, 2));
      add(40 + 400 * light);
      add(0);
    }
    if (ctd_regime_ & 0x04) add(14000 + 1800000 * light * 0.001);
    if (ctd_regime_ & 0x10) add(5000 + (temperature + 3) * 1000);
  }

  bool CtdProfile(std::int64_t start, double from_depth, double ascent_rate) {
    const int channels = StreamEncoder::CtdExtraChannels(ctd_regime_, info_.code_version);
    const double step = info_.ctd_interval * 0.01;
    // There are at least two samples, so samples - 1 in the depth step below is never 0; 200 m at
    // 1 m/s with a 1 s step gives 200 samples.
    const int samples = std::max(2, static_cast<int>(from_depth / (ascent_rate * step)));
    if (!Fits(20 + 2 * (3 + channels) + static_cast<std::size_t>(samples) * 3 * (3 + channels))) {
      return false;
    }
    const double surface_dbar = random_.Uniform(0.2, 1.2);
    auto values = [&](int i) {
      const double depth = from_depth * (1 - static_cast<double>(i) / (samples - 1));
      const double temperature = ocean_.Temperature(depth) + random_.Normal(0, 0.005);
      CtdValues v;
      // Raw values are linear in the physical ones: pressure is 600 plus 30 per dbar, temperature
      // 8000 plus 1000 per degC, and conductivity 200 plus 800 per mS/cm.
      v.pressure = Clamp16(600 + (depth * 1.01 + surface_dbar) * 30);
      v.temperature = Clamp16(8000 + temperature * 1000);
      v.conductivity =
          Clamp16(200 + (ocean_.Conductivity(temperature) + random_.Normal(0, 0.01)) * 800);
      AddExtraChannels(v, depth, temperature);
      return v;
    };
    // The block is timed from the ascent's start and is given the surface pressure alone as a
    // separate raw value.
    encoder_.StartCtd(ctd_regime_, start, info_.ctd_interval, Clamp16(600 + surface_dbar * 30),
                      values(0));
    for (int i = 1; i < samples; ++i) encoder_.Ctd(values(i));
    encoder_.EndCtd();
    DrainNow();
    return true;
  }

  // Out of the water for some hours: temperatures of the air, once a minute.
  bool HaulOut() {
    const std::uint16_t interval = 6000;
    // One sample a minute (6000 hundredths) for 60 to 480 minutes, which is one to eight hours.
    const int samples = random_.Integer(60, 8 * 60);
    if (!Fits(6 + 2 + static_cast<std::size_t>(samples) * 4)) return false;
    encoder_.WetDry(1);
    double air = ocean_.surface_temperature + random_.Uniform(-5, 8);
    DepthSample first;
    first.temperature_raw = Clamp16((air + 273.15) / 0.05);
    encoder_.StartDry(interval, first);
    for (int i = 1; i < samples; ++i) {
      air += random_.Normal(0, 0.1);
      DepthSample s;
      s.temperature_raw = Clamp16((air + 273.15) / 0.05);
      encoder_.Depth(s);
    }
    // time_ moves past the whole dry block; hauled_out_ makes the next Cycle write wet state 0
    // first.
    time_ += samples * interval * 0.01;
    hauled_out_ = true;
    DrainNow();
    return true;
  }

  const std::size_t target_;
  Random random_;
  const std::function<void(const std::uint8_t*, std::size_t)>& sink_;
  StreamEncoder encoder_;
  InfoBlock info_;
  Ocean ocean_;
  std::uint8_t ctd_regime_ = 0x19;
  std::int64_t now_ = 0;
  std::int64_t block_start_ = 0;
  double time_ = 0;
  double sensed_temperature_ = 10;
  bool hauled_out_ = false;
  std::size_t written_ = 0;
};

}  // namespace

std::size_t WriteSampleDeployment(
    std::size_t bytes, std::uint32_t seed,
    const std::function<void(const std::uint8_t*, std::size_t)>& sink) {
  return DeploymentWriter(bytes, seed, sink).Write();
}

std::vector<std::uint8_t> MakeSampleDeployment(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> stream;
  stream.reserve(bytes);
  WriteSampleDeployment(bytes, seed, [&stream](const std::uint8_t* data, std::size_t n) {
    stream.insert(stream.end(), data, data + n);
  });
  return stream;
}

}  // namespace morvane::tdr
