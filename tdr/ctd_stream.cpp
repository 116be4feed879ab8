// CTD blocks: START_CTD ... END_CTD, with their extra channel sets and the
// lagged salinity.

#include <cmath>
#include <cstdio>

#include "tdr/decoder.h"
#include "tdr/salinity.h"
#include "tdr/stream_codes.h"

namespace morvane::tdr {
namespace {

constexpr char kCtdHeader[] =
    "DATE(UTC)\tWATER_PRESSURE(dbar)\tABS_PRESSURE(dbar)\tABS_PRESSURE_AT_SURFACE(dbar)"
    "\tTEMP(C;ITS-90)\tCOND(mS/cm)\tSAL_LAGGED(PSS-78)";

// Header texts of every combination of the bits of a channel set, so that the set
// can hold a view: index = bit 0x01 | oxygen form << 1 | photo form << 3 | bit 0x10.
std::string_view ComposedHeader(bool fluoro, int oxygen, int photo, bool internal) {
  // Built once on first use, which the language makes thread-safe. The returned string_view points
  // into this static array, so it never dangles.
  static const std::array<std::string, 2 * 3 * 3 * 2> headers = [] {
    std::array<std::string, 2 * 3 * 3 * 2> all;
    const char* oxygen_text[] = {
        "", "\tBPhase(deg)",
        "\tdOxygen(dPhi)\tOxygenConcentration(uM)\tOxyBackground(uV)\tOxyAmbient(uV)\tOxyStatus"};
    const char* photo_text[] = {"", "\tPhoto2\tPhoto2\tPhoto3", "\tPPFD(umol/m2/s)"};
    for (int f = 0; f < 2; ++f)
      for (int o = 0; o < 3; ++o)
        for (int p = 0; p < 3; ++p)
          for (int i = 0; i < 2; ++i)
            all[((f * 3 + o) * 3 + p) * 2 + i] = std::string(f ? "\tFLUORO(V)" : "") +
                                                 oxygen_text[o] + photo_text[p] +
                                                 (i ? "\tINTERNAL_TEMP(C)" : "");
    return all;
  }();
  // Example: fluoro, oxygen form 2, no photo, internal gives ((1*3+2)*3+0)*2+1 = 31, the header
  // with FLUORO, the six oxygen columns and INTERNAL_TEMP.
  return headers[((fluoro * 3 + oxygen) * 3 + photo) * 2 + internal];
}

}  // namespace

// Regimes below 8 pick at most one channel from a fixed table (2 to 5; any other value gives
// none). From 8 up the byte is a bit set, and channels are added in a fixed order: fluoro, oxygen,
// photo, internal temperature. START_CTD reads the extra values in this same order, and
// ComposedHeader names the columns in this order.
CtdChannelSet Decoder::BuildCtdChannelSet(std::uint8_t ctd_regime) {
  CtdChannelSet set;
  auto add = [&set](double offset, double gain) {
    set.offset[set.count] = offset;
    set.gain[set.count] = gain;
    ++set.count;
  };
  if (ctd_regime < 8) {
    switch (ctd_regime) {
      case 2:
        set.header = "\tFluoro(V)";
        add(0, 0.001);
        break;
      case 3:
        set.header = "\tDOxy(umol/l)";
        add(0, 1 / 31.9988);
        break;
      case 4:
        set.header = "\tDOxy(umol/l)";
        add(0, 0.01);
        break;
      case 5:
        set.header = "\tBPhase(deg)";
        add(0, 0.01);
        break;
      default:
        break;
    }
    return set;
  }
  const bool fluoro = ctd_regime & 0x01;
  const bool internal = ctd_regime & 0x10;
  int oxygen = 0, photo = 0;
  if (fluoro) add(0, 0.001);
  if (ctd_regime & 0x02) {
    // Below version 222, oxygen is a single BPhase channel. From 222 on it has six channels, and
    // WriteCtdLine merges the first two of them, which carry gains 65536 and 1.
    if (state_.code_version < 222) {
      oxygen = 1;
      add(0, 0.01);
    } else {
      oxygen = 2;
      add(0, 65536);
      add(0, 1);
      add(0, 0.016);
      add(0, 64);
      add(0, 64);
      add(0, 1);
    }
  }
  if (ctd_regime & 0x04) {
    if (state_.code_version < 151) {
      photo = 1;
      add(0, 1);
      add(0, 1);
      add(0, 1);
    } else {
      photo = 2;
      // For versions 151 to 167 the index of the PPFD channel is remembered, so that WriteCtdLine
      // can print its 0xFFF2 value as -14.
      if (state_.code_version < 168) state_.ppfd_channel = set.count;
      // Example: raw 15000 gives (15000 - 14000) * 0.001 = 1.0.
      add(14000, 0.001);
    }
  }
  // Example: raw 25000 gives (25000 - 5000) * 0.001 = 20.0 C.
  if (internal) add(5000, 0.001);
  set.header = ComposedHeader(fluoro, oxygen, photo, internal);
  return set;
}

// The block flag is set first, so that an END_CTD met inside read_rel is returned instead of being
// warned about. The column header is written only once per file and follows the channels of the
// first CTD block.
std::uint8_t Decoder::START_CTD() {
  state_.ctd_block = true;
  std::uint8_t ctd_regime;
  if (!reader_.ReadByte(ctd_regime)) return kEndOfData;
  const CtdChannelSet channels = BuildCtdChannelSet(ctd_regime);
  if (!out_.ctd.is_open()) CreateOutput(out_.ctd, "CTD", names_.ctd);
  if (out_.ctd.is_open() && !state_.ctd_header_written) {
    std::string header = kCtdHeader;
    if (channels.count > 0) header += channels.header;
    header += '\n';
    out_.ctd.Write(header);
    state_.ctd_header_written = true;
  }

  CtdSample sample;
  // The header fields come in this order: time, interval, surface pressure, then the first sample
  // in absolute form. If any read fails, the block ends with kEndOfData and no line is written.
  if (!read_time(state_.ctd_time) || !read_unint(state_.ctd_interval) ||
      !read_unint(state_.surface_pressure_raw) || !read_unint(sample.pressure) ||
      !read_unint(sample.temperature) || !read_unint(sample.conductivity)) {
    return kEndOfData;
  }
  for (int i = 0; i < channels.count; ++i) {
    if (!read_unint(sample.extra[i])) return kEndOfData;
  }
  // A lag time constant of 0 keeps the coefficient of the block before.
  if (state_.conductivity_lag_ms != 0) {
    // Recomputed in each block from that block's own interval. The zero guard above also keeps
    // this from dividing by zero.
    state_.lag_coefficient = std::exp(-(state_.ctd_interval * 10) / state_.conductivity_lag_ms);
  }
  // A negative value makes the first line of this block start the lagged conductivity afresh, with
  // no carry-over from the block before.
  state_.lagged_conductivity = -1;
  WriteCtdLine(sample, channels, ctd_regime);
  // The sample written above holds the absolute values; the stream then carries only relative
  // steps from it.
  return READ_CTD_DATA_STREAM(channels, state_.ctd_interval * 0.01, sample, ctd_regime);
}

std::uint8_t Decoder::READ_CTD_DATA_STREAM(const CtdChannelSet& channels, double time_step,
                                           CtdSample& sample, std::uint8_t ctd_regime) {
  std::uint8_t code;
  for (;;) {
    code = read_rel(sample.pressure, false);
    if (code != 0) break;
    // The time advances before each line is written, so the nth line after the first is n steps
    // past the block time.
    state_.ctd_time += time_step;
    // Codes met in the other channels are dropped; blocks they open are read whole.
    read_rel(sample.temperature, false);
    read_rel(sample.conductivity, false);
    for (int i = 0; i < channels.count; ++i) read_rel(sample.extra[i], false);
    WriteCtdLine(sample, channels, ctd_regime);
  }
  if (code == kEndCtd) {
    state_.ctd_block = false;
    // After END_CTD, the byte that follows is the next code and goes back to the caller.
    code = NextByte();
  }
  return code;
}

// Main channels are converted as (raw - offset) / gain, with the calibration taken from the latest
// info block. Example: pressure raw 1600 and surface raw 700, with offset 600 and gain 100, give
// absolute 10, surface 1 and water 9 dbar.
void Decoder::WriteCtdLine(const CtdSample& sample, const CtdChannelSet& channels,
                           std::uint8_t ctd_regime) {
  if (!out_.ctd.is_open()) return;
  DecoderState& s = state_;
  // Adding half a hundredth keeps a time summed from many 0.01 steps from being cut a second
  // short: 99.99999 becomes 100.00499, then 100.
  double time = s.ctd_time + 0.005;
  // A NaN or a huge time fails both tests and is written as 0, which keeps the conversion to an
  // integer defined.
  if (!(time > -1e15 && time < 1e15)) time = 0;
  LineBuffer line = out_.ctd.BeginLine();
  times_.AppendSeconds(line, static_cast<std::int64_t>(time));

  const double absolute = (sample.pressure - s.pressure_offset) / s.pressure_gain;
  const double surface = (s.surface_pressure_raw - s.pressure_offset) / s.pressure_gain;
  const double water = absolute - surface;
  const double temperature = (sample.temperature - s.temperature_offset) / s.temperature_gain;
  const double conductivity = (sample.conductivity - s.conductivity_offset) / s.conductivity_gain;
  // This is exponential smoothing. Example: with coefficient 0.5, a lagged value of 40 and a new
  // value of 42 give 41.
  if (s.lagged_conductivity < 0 || s.lag_coefficient == 0) {
    s.lagged_conductivity = conductivity;
  } else {
    s.lagged_conductivity =
        s.lag_coefficient * s.lagged_conductivity + (1 - s.lag_coefficient) * conductivity;
  }
  // Salinity uses the lagged conductivity, not the raw one.
  const double salinity = PracticalSalinity(water, s.lagged_conductivity, temperature);

  // Values of one raw count come from tables; they give the same texts.
  ctd_pressure_texts_.Rescale(s.pressure_offset, s.pressure_gain);
  ctd_temperature_texts_.Rescale(s.temperature_offset, s.temperature_gain);
  ctd_conductivity_texts_.Rescale(s.conductivity_offset, s.conductivity_gain);
  line += '\t';
  AppendFixed(line, water, 2);
  line += '\t';
  ctd_pressure_texts_.Append(line, sample.pressure);
  line += '\t';
  ctd_pressure_texts_.Append(line, s.surface_pressure_raw);
  line += '\t';
  ctd_temperature_texts_.Append(line, sample.temperature);
  line += '\t';
  ctd_conductivity_texts_.Append(line, sample.conductivity);
  line += '\t';
  AppendFixed(line, salinity, 4);

  // Extra channels are scaled by multiplying by their gain, unlike the main channels, which divide
  // by theirs.
  auto channel = [&](int i) { return (sample.extra[i] - channels.offset[i]) * channels.gain[i]; };
  if ((ctd_regime & 0x02) && channels.count >= 6) {
    // The first two oxygen channels are the high and low parts of one value.
    line += '\t';
    // Example: high part 2 and low part 100 give 2 * 65536 + 100 = 131172.
    AppendFixed(line, channel(0) + channel(1), 3);
    for (int i = 2; i < channels.count; ++i) {
      line += '\t';
      AppendFixed(line, channel(i), 4);
    }
  } else {
    for (int i = 0; i < channels.count; ++i) {
      line += '\t';
      if ((ctd_regime & 0x04) && i == s.ppfd_channel && sample.extra[i] == 0xFFF2) {
        AppendFixed(line, -14.0, 4);
      } else {
        // Each slot is rescaled before use, because the offset and gain of a slot can differ from
        // one block to the next.
        ctd_channel_texts_[i].Rescale(channels.offset[i], channels.gain[i]);
        ctd_channel_texts_[i].Append(line, sample.extra[i]);
      }
    }
  }
  line += '\n';
  out_.ctd.Commit(line);
  ++lines_.ctd;
}

}  // namespace morvane::tdr
