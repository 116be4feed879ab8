// Accelerometer blocks: START_ACC ... END_ACC. Samples carry no time of their
// own; blocks that follow each other closely share one buffer whose samples are
// spread evenly over the span the blocks cover.

#include <cstdio>

#include "tdr/decoder.h"
#include "tdr/stream_codes.h"

namespace morvane::tdr {

std::uint8_t Decoder::START_ACC() {
  if (state_.acc_block) Warn("ERROR: found START_ACC code when already reading Acc block");
  state_.acc_block = true;
  const double end = state_.tdr_time;
  const double start = state_.tdr_interval < 100 ? end - 1 : end - state_.tdr_interval * 0.01;
  return read_acc_data_stream(start, end);
}

std::uint8_t Decoder::read_acc_data_stream(double start, double end) {
  if (acc_buffer_.size() > 2000 || start - state_.acc_buffer_end > 10) {
    OutputAccBuffer();
    acc_buffer_.clear();
    state_.acc_buffer_start = start;
  }
  if (!out_.accel.is_open() && CreateOutput(out_.accel, "ACC", names_.accel)) {
    out_.accel.Write("DATE(UTC)\tX\tY\tZ\n");
  }

  std::array<AccSample, kAccBlockCapacity> block;
  AccSample sample;
  // Not checked: at the end of the data the end flag stops the conversion after
  // this block.
  read_unint(sample.x);
  read_unint(sample.y);
  read_unint(sample.z);
  block[0] = sample;
  int count = 1;   // samples read
  int stored = 1;  // samples kept
  bool overflow = false;
  std::uint8_t code;
  for (;;) {
    code = read_rel(sample.x, false);
    if (code != 0) break;
    read_rel(sample.y, false);
    read_rel(sample.z, false);
    if (stored < kAccBlockCapacity) block[stored++] = sample;
    ++count;
    if (overflow) continue;
    if (count > 52) Warn("ACC OVERFLOW: WARNING n_acc>52");
    if (count > 99) {
      // Keep what fits and read the rest of the block without keeping it, so the
      // stream stays in step and the conversion goes on.
      Warn("ACC OVERFLOW: FATAL");
      Fail(FormatText("ACC block longer than 99 samples at byte %lu\n",
                      static_cast<unsigned long>(reader_.position())));
      overflow = true;
    }
  }
  if (count > 26) Warn("LARGE-N-ACC > 25");
  acc_buffer_.insert(acc_buffer_.end(), block.begin(), block.begin() + stored);
  state_.acc_buffer_end = end;
  if (code == kEndAcc) {
    state_.acc_block = false;
    code = NextByte();
  }
  return code;
}

void Decoder::OutputAccBuffer() {
  if (!out_.accel.is_open() || acc_buffer_.empty()) return;
  acc_texts_.Rescale(state_.acc_scale, state_.acc_offset);
  const double step =
      (state_.acc_buffer_end - state_.acc_buffer_start) / static_cast<double>(acc_buffer_.size());
  double time = state_.acc_buffer_start;
  for (const AccSample& sample : acc_buffer_) {
    LineBuffer line = out_.accel.BeginLine();
    times_.AppendTime(line, time, true);
    for (std::uint16_t raw : {sample.x, sample.y, sample.z}) {
      line += '\t';
      acc_texts_.Append(line, raw);
    }
    line += '\n';
    out_.accel.Commit(line);
    ++lines_.accel;
    time += step;
  }
}

}  // namespace morvane::tdr
