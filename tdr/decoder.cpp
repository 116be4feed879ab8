/*
 * Decodes the TDR byte stream into text lines. Run skips bytes up to the first start code, then
 * hands each code to process_special_code. Each block handler reads its block and returns the code
 * that follows it, which becomes the next code handled. read_rel decodes relative values and
 * handles codes found in the middle of a sample (GPS, info, wet/dry, nested ACC and CTD blocks),
 * so handlers recurse, and the depth is bounded. Calibration, times and block flags live in
 * state_. Errors set ok_ and error_text_, and Finish must follow Run.
 */
#include "tdr/decoder.h"

#include "tdr/stream_codes.h"

namespace morvane::tdr {
namespace {

// ACC and CTD starts are not in this list, so bytes before the first normal, dry, GPS or info code
// are skipped.
bool IsStartCode(std::uint8_t b) {
  return b == kGps || b == kInfoStart || b == kStartNormal || b == kStartCtd || b == kStartDry;
}

}  // namespace

Decoder::Decoder(ByteReader& reader, const DecoderOutputs& outputs, const ConversionPaths& names,
                 const WarningCallback& warning)
    : reader_(reader), out_(outputs), names_(names), warning_(warning) {
  acc_buffer_.reserve(kAccBufferCapacity);
  for (int i = 0; i < CtdChannelSet::kMaxChannels; ++i) {
    // One text table for each possible extra CTD channel, with four decimals. WriteCtdLine
    // rescales each table for every line.
    ctd_channel_texts_.emplace_back(RawFormula::kLessOffsetScaled, 0, 1, 4);
  }
}

// Counted even when no callback is set.
void Decoder::Warn(std::string_view text) {
  ++warnings_;
  if (warning_) warning_(text);
}

// Only the last error text is kept. Decoding goes on unless the caller also stops the reader.
void Decoder::Fail(std::string text) {
  ok_ = false;
  error_text_ = std::move(text);
}

// On failure the output stays closed, and every later write to it is skipped by the is_open
// checks.
bool Decoder::CreateOutput(TextOutput& output, const char* kind, const std::string& path) {
  if (output.Create()) return true;
  Fail(FormatText("Can't create %s data file %s\n", kind, path.c_str()));
  return false;
}

// The end of input is returned as kEndOfData, so callers can treat it like any other code.
std::uint8_t Decoder::NextByte() {
  std::uint8_t b;
  return reader_.ReadByte(b) ? b : kEndOfData;
}

// Seven bytes: the year less 1900, then month, day, hour, minute, second and hundredths.
bool Decoder::read_time(double& time) {
  std::uint8_t t[7];
  if (!reader_.ReadBytes(t, sizeof t)) return false;
  // The hundredths (t[6]) are not part of the result.
  time = static_cast<double>(UtcSeconds(1900 + t[0], t[1], t[2], t[3], t[4], t[5]));
  return true;
}

// The two bytes are big-endian: 0x01 0x2C gives 300.
bool Decoder::read_unint(std::uint16_t& value) {
  std::uint8_t b[2];
  if (!reader_.ReadBytes(b, 2)) return false;
  value = static_cast<std::uint16_t>(b[0] * 256 + b[1]);
  return true;
}

// Control codes are handled in a loop until a data byte is found. kAbs introduces a two-byte
// absolute value. A byte up to kMaxRelativeStep adds itself to the value, and a larger byte
// subtracts its excess: kMaxRelativeStep + 3 subtracts 3. Results wrap modulo 65536. The return is
// 0 when a value was read, or else the code that ends the caller's block.
std::uint8_t Decoder::read_rel(std::uint16_t& value, bool force_absolute) {
  std::uint8_t b;
  if (!reader_.ReadByte(b)) return kEndOfData;
  while (IsControlCode(b)) {
    switch (b) {
      case kIgnore:
        if (!reader_.ReadByte(b)) return kEndOfData;
        break;
      case kGps:
      case kInfoStart:
      case kWetDry:
      case kStartAcc:
      case kStartCtd:
        // An embedded record or nested block is read whole. The byte after it goes back into this
        // loop, so the interrupted sample carries on.
        b = process_special_code(b);
        break;
      case kEndAcc:
        // END_ACC ends a sample only inside an ACC block. Anywhere else it is warned about and
        // skipped.
        if (state_.acc_block) return b;
        Warn("ERROR: read_rel() found END_ACC flag in the data stream");
        if (!reader_.ReadByte(b)) return kEndOfData;
        break;
      case kEndCtd:
        if (state_.ctd_block) return b;
        Warn("ERROR: read_rel() found END_CTD flag in the data stream");
        if (!reader_.ReadByte(b)) return kEndOfData;
        break;
      case kStartNormal:
      case kStartDry:
        // Normal and dry starts close the current block and are passed up to the dispatcher.
        return b;
      case kEndOfData:
        Warn("ERROR: read_rel() found END-OF-DATA flag in the data stream");
        return kEndOfData;
      default:  // 0xF3, 0xF4, 0xF5
        Warn(FormatText("ERROR: read_rel() encountered unexpected control code %hx",
                        static_cast<unsigned short>(b)));
        if (!reader_.ReadByte(b)) return kEndOfData;
        break;
    }
  }
  // Used for code versions 132 and 133. The byte already read becomes the high byte of a two-byte
  // value.
  if (force_absolute) {
    std::uint8_t low;
    if (!reader_.ReadByte(low)) return kEndOfData;
    value = static_cast<std::uint16_t>(b * 256 + low);
    return 0;
  }
  if (b == kAbs) return read_unint(value) ? 0 : kEndOfData;
  if (b <= kMaxRelativeStep) {
    value = static_cast<std::uint16_t>(value + b);
  } else {
    value = static_cast<std::uint16_t>(value - (b - kMaxRelativeStep));
  }
  return 0;
}

std::uint8_t Decoder::process_special_code(std::uint8_t code) {
  switch (code) {
    case kGps:
      return ReadGps();
    case kInfoStart:
      return ReadInfo();
    case kWetDry: {
      std::uint8_t state;
      if (reader_.ReadByte(state)) state_.wet_dry = state;
      return NextByte();
    }
    case kStartAcc:
    case kStartCtd: {
      // Nested blocks recurse through read_rel. Stopping the reader makes every further read fail,
      // so all the open handlers unwind.
      if (nesting_ >= kMaxNesting) {
        Fail(FormatText("Blocks nested too deeply at byte %lu\n",
                        static_cast<unsigned long>(reader_.position())));
        Warn(error_text_);
        reader_.Stop();
        return kEndOfData;
      }
      ++nesting_;
      std::uint8_t next = code == kStartAcc ? START_ACC() : START_CTD();
      --nesting_;
      return next;
    }
    case kEndAcc:
      Warn("ERROR: this code should be ingested by read_acc_data_stream()");
      // A stray END_ACC at dispatch level still clears the flag, so later END_ACC codes are warned
      // about again.
      state_.acc_block = false;
      return NextByte();
    case kStartNormal:
      return StartNormal();
    case kEndCtd:
      return NextByte();
    case kStartDry:
      return StartDry();
    case kEndOfData:
      // This raises the end flag that Run's loop checks. Because the reader was not exhausted, the
      // result is not marked truncated.
      reader_.set_end();
      return kEndOfData;
    default:
      // The returned kEndOfData is dispatched next by Run. It reaches the case above, which sets
      // the end flag and ends decoding.
      Fail(FormatText("Unknown code %hx at byte %lu\n", static_cast<unsigned short>(code),
                      static_cast<unsigned long>(reader_.position())));
      Warn(error_text_);
      return kEndOfData;
  }
}

// The head holds six time bytes, as in read_time but without hundredths, followed by a satellite
// count. Each satellite then has an id byte and a 16-bit value that is written in hex. The count
// is one byte, so 255 satellites at 3 bytes each fit the buffer.
std::uint8_t Decoder::ReadGps() {
  if (!out_.gps.is_open()) CreateOutput(out_.gps, "GPS", names_.gps);
  std::uint8_t head[7];
  if (!reader_.ReadBytes(head, sizeof head)) return kEndOfData;
  const unsigned satellites = head[6];
  std::uint8_t fixes[3 * 255];
  // A record cut short by the end of the data is dropped whole, never half written.
  if (!reader_.ReadBytes(fixes, 3 * satellites)) return kEndOfData;
  if (out_.gps.is_open()) {
    LineBuffer line = out_.gps.BeginLine();
    line += FormatText("%04d/%02hu/%02hu %02hu:%02hu:%02hu %hu 3 0", head[0] + 1900,
                       static_cast<unsigned short>(head[1]), static_cast<unsigned short>(head[2]),
                       static_cast<unsigned short>(head[3]), static_cast<unsigned short>(head[4]),
                       static_cast<unsigned short>(head[5]), static_cast<unsigned short>(head[6]));
    for (unsigned i = 0; i < satellites; ++i) {
      line += ' ';
      AppendInteger(line, fixes[3 * i]);
      line += ' ';
      AppendHex4(line, fixes[3 * i + 1] * 256u + fixes[3 * i + 2]);
    }
    line += '\n';
    out_.gps.Commit(line);
    ++lines_.gps;
  }
  return NextByte();
}

// A length byte is followed by that many bytes. Sixteen-bit fields sit at the fixed offsets below,
// so a newer, longer block still parses.
std::uint8_t Decoder::ReadInfo() {
  std::uint8_t length;
  if (!reader_.ReadByte(length)) return kEndOfData;
  std::uint8_t info[255];
  if (!reader_.ReadBytes(info, length)) return kEndOfData;
  // A short block leaves the fields beyond its end as they were.
  auto field = [&](int offset, auto& destination) {
    // Both bytes must lie inside the block: with length 7, the field at offset 6 is skipped, since
    // 8 > 7.
    if (offset + 2 > length) return false;
    destination = info[offset] * 256 + info[offset + 1];
    return true;
  };
  unsigned value = 0;
  if (field(0, value)) state_.code_version = value;
  if (field(2, value)) state_.tdr_interval = static_cast<std::uint16_t>(value);
  if (field(4, value)) state_.ctd_interval = static_cast<std::uint16_t>(value);
  if (field(6, value)) {
    // code_version comes from this block or an earlier one. Above version 172 the gain is in
    // thousandths: 16384 gives 16.384.
    state_.pressure_gain = state_.code_version > 172 ? value * 0.001 : value;
  }
  if (field(8, value)) state_.temperature_offset = value;
  if (field(10, value)) state_.temperature_gain = value;
  if (field(12, value)) state_.conductivity_offset = value;
  if (field(14, value)) state_.conductivity_gain = value;
  if (field(16, value)) state_.conductivity_lag_ms = value;
  if (length > 18) state_.photo_channels = info[18];
  // A zero scale is skipped, which avoids a division by zero.
  if (field(21, value) && value != 0) state_.acc_scale = 1.0 / value;
  if (length > 23) state_.acc_offset = info[23];

  // Recomputed after every info block. A gain such as 16.384 selects offset 16384; any other gain
  // selects 600.
  state_.pressure_offset = (state_.pressure_gain > 16 && state_.pressure_gain < 17) ? 16384 : 600;
  state_.all_abs = state_.code_version == 132 || state_.code_version == 133;
  return NextByte();
}

// The TDR header comes from the regime of the first normal block. Regime 3 gets one PHOTO column
// per channel of the latest info block. An unknown regime gets a marker line in place of a header.
void Decoder::WriteTdrHeader() {
  std::string header;
  switch (state_.regime) {
    case 1:
      header = "DATE(UTC)\tDEPTH(m)\tTEMP(C)\n";
      break;
    case 2:
      header = "DATE(UTC)\tDEPTH(m)\n";
      break;
    case 3:
      header = "DATE(UTC)\tDEPTH(m)";
      for (int i = 0; i < state_.photo_channels; ++i) {
        header += "\tPHOTO";
        header += std::to_string(i);
      }
      header += '\n';
      break;
    case 5:
      header = "DATE(UTC)\tDEPTH(cm)\n";
      break;
    case 6:
      header = "DATE(UTC)\tDEPTH(m)\tWETDRY\n";
      break;
    case 7:
      header =
          "DATE(UTC)\tDEPTH(m)\tTEMP(C)\tODO_DELTA(m)\tMAGX(uT)\tMAGY(uT)\tMAGZ(uT)\tMAG_TEMP(C)"
          "\tDRYNESS\n";
      break;
    case 8:
      header = "DATE(UTC)\tDEPTH(mm)\tWETDRY\n";
      break;
    default:
      header =
          FormatText("***Unknown TDR regime %hu ***\n", static_cast<unsigned short>(state_.regime));
  }
  out_.tdr.Write(header);
}

std::uint8_t Decoder::StartNormal() {
  std::uint8_t regime;
  if (!reader_.ReadByte(regime)) return kEndOfData;
  state_.regime = regime;
  if (!read_time(state_.tdr_time) || !read_unint(state_.tdr_interval)) return kEndOfData;
  // The file is created, and its header written, only at the first normal block; later blocks
  // reuse both.
  if (!out_.tdr.is_open() && CreateOutput(out_.tdr, "TDR", names_.tdr)) WriteTdrHeader();
  if (state_.haulout_time != 0) {
    if (out_.tdr.is_open()) {
      LineBuffer line = out_.tdr.BeginLine();
      line += "HAULOUT: ";
      times_.AppendTime(line, state_.haulout_time, false);
      line += ' ';
      // Intervals are in hundredths of a second: an interval of 100 ends the haulout 1 s before
      // this block's time.
      times_.AppendTime(line, state_.tdr_time - state_.tdr_interval * 0.01, false);
      line += '\n';
      out_.tdr.Commit(line);
    }
    state_.haulout_time = 0;
  }
  return READ_DATA_STREAM(RegimeFlags(state_.regime), state_.tdr_interval * 0.01);
}

std::uint8_t Decoder::StartDry() {
  // This uses the old interval, before the next two bytes replace it. Example: time 1000 and
  // interval 500 give 1000 + 10 - 60 = 950. A value of 0 means no haulout is pending.
  state_.haulout_time = state_.tdr_time + state_.tdr_interval * 0.02 - 60;
  if (!read_unint(state_.tdr_interval)) return kEndOfData;
  // Regime 1 keeps logging temperature while dry. Other regimes carry no samples
  // in a dry block: the next code follows at once.
  if (state_.regime == 1) return READ_DATA_STREAM(kTemperatureField, state_.tdr_interval * 0.01);
  return NextByte();
}

std::uint8_t Decoder::READ_DATA_STREAM(std::uint8_t flags, double time_step) {
  // A regime with no fields gets a note at the hex position. Returning kEndOfData then ends the
  // whole conversion through the dispatcher.
  if (flags == 0) {
    if (out_.tdr.is_open()) {
      out_.tdr.Write(FormatText("%lx: Illegal stream contents (0)\n",
                                static_cast<unsigned long>(reader_.position())));
    }
    return kEndOfData;
  }
  TdrRecord record;
  std::uint8_t byte;
  if (flags & kDepthField) {
    if (!read_unint(record.depth_raw)) return kEndOfData;
    // Depth is counted in tenths of a metre: raw 1234 gives 123.4 m.
    record.depth = record.depth_raw * 0.1;
  }
  if ((flags & kTemperatureField) && !read_unint(record.temperature_raw)) return kEndOfData;
  if (flags & kPhotoFields) {
    for (int i = 0; i < state_.photo_channels; ++i) {
      if (!read_unint(record.photo[i])) return kEndOfData;
    }
  }
  if ((flags & kOdoField) && !read_unint(record.odo_raw)) return kEndOfData;
  if (flags & kMagnetometerFields) {
    for (auto& axis : record.magnetometer) {
      if (!read_unint(axis)) return kEndOfData;
    }
    if (!reader_.ReadByte(byte)) return kEndOfData;
    record.magnetometer_temperature = static_cast<std::int8_t>(byte);
  }
  if (flags & kMillimetreField) {
    if (!reader_.ReadByte(byte)) return kEndOfData;
    // The millimetre byte adds thousandths: 123.4 plus 56 gives 123.456 m.
    record.depth = record.depth + byte * 0.001;
  }

  // Each loop reads the next sample and then prints the one before it, so output runs one record
  // behind. When a code ends the block, the record still pending is printed and the code is
  // returned.
  TdrRecord previous;
  for (;;) {
    // The photo array is large: it is copied only in blocks that carry it.
    previous.depth_raw = record.depth_raw;
    previous.depth = record.depth;
    previous.temperature_raw = record.temperature_raw;
    previous.odo_raw = record.odo_raw;
    previous.magnetometer = record.magnetometer;
    previous.magnetometer_temperature = record.magnetometer_temperature;
    if (flags & kPhotoFields) previous.photo = record.photo;

    std::uint8_t code;
    if (flags & kDepthField) {
      code = read_rel(record.depth_raw, state_.all_abs);
      if (code != 0) {
        print_line(record, flags);
        return code;
      }
      // Raw values above 21000 become 0. This includes a relative step below zero, which wraps: 2
      // minus 3 gives 65535, then 0.
      if (record.depth_raw > 21000) record.depth_raw = 0;
      record.depth = record.depth_raw * 0.1;
    }
    if (flags & kTemperatureField) {
      code = read_rel(record.temperature_raw, state_.all_abs);
      if (code != 0) {
        print_line(record, flags);
        return code;
      }
    }
    if (flags & kPhotoFields) {
      // A code here only ends this group; it is not passed on.
      for (int i = 0; i < state_.photo_channels; ++i) {
        if (read_rel(record.photo[i], state_.all_abs) != 0) break;
      }
    }
    if (flags & kOdoField) {
      code = read_rel(record.odo_raw, state_.all_abs);
      if (code != 0) {
        print_line(record, flags);
        return code;
      }
    }
    if (flags & kMagnetometerFields) {
      for (auto& axis : record.magnetometer) {
        // A code here only ends the axes; the temperature byte is still read.
        if (read_rel(axis, state_.all_abs) != 0) break;
      }
      if (!reader_.ReadByte(byte)) {
        print_line(record, flags);
        return kEndOfData;
      }
      record.magnetometer_temperature = static_cast<std::int8_t>(byte);
    }
    if (flags & kMillimetreField) {
      if (!reader_.ReadByte(byte)) {
        print_line(record, flags);
        return kEndOfData;
      }
      record.depth = record.depth + byte * 0.001;
    }
    print_line(previous, flags);
    // Each line is stamped before the time advances, so the first record carries the block time.
    state_.tdr_time += time_step;
  }
}

void Decoder::print_line(const TdrRecord& record, std::uint8_t flags) {
  if (!out_.tdr.is_open()) return;
  LineBuffer line = out_.tdr.BeginLine();
  times_.AppendTime(line, state_.tdr_time, true);
  line += '\t';
  // The depth table is used only when the depth is still exactly raw * 0.1. Any millimetre part is
  // written with three decimals.
  if (!(flags & kMillimetreField) && record.depth == record.depth_raw * 0.1) {
    depth_texts_.Append(line, record.depth_raw);
  } else {
    AppendFixed(line, record.depth, 3);
  }
  if (flags & kTemperatureField) {
    line += '\t';
    temperature_texts_.Append(line, record.temperature_raw);
  }
  if (flags & kPhotoFields) {
    for (int i = 0; i < state_.photo_channels; ++i) {
      line += '\t';
      AppendPadded(line, record.photo[i], 5);
    }
  }
  if (flags & kOdoField) {
    line += '\t';
    // Example: odometer raw 100 gives 12.00.
    AppendFixed(line, record.odo_raw * 0.12, 2);
  }
  if (flags & kMagnetometerFields) {
    for (auto axis : record.magnetometer) {
      line += '\t';
      // Axes are signed: raw 0xFFF6 is -10, which gives -1.0.
      AppendFixed(line, static_cast<std::int16_t>(axis) * 0.1, 1);
    }
    line += '\t';
    AppendInteger(line, record.magnetometer_temperature);
  }
  if (flags & kWetDryColumn) {
    line += '\t';
    // The value from the latest wet/dry code, or the initial value if none has been seen yet.
    AppendInteger(line, state_.wet_dry);
  }
  line += '\n';
  out_.tdr.Commit(line);
  ++lines_.tdr;
}

void Decoder::Run() {
  std::uint8_t code = 0;
  while (reader_.ReadByte(code) && !IsStartCode(code)) {
  }
  // Stays false if the input ended before any start code. The start code found is the first one
  // dispatched.
  found_data_ = !reader_.end();
  while (!reader_.end()) code = process_special_code(code);
}

void Decoder::Finish() {
  auto close = [this](TextOutput& output, const std::string& path) {
    if (output.is_open() && !output.Close())
      Fail(FormatText("Can't write data file %s\n", path.c_str()));
  };
  close(out_.tdr, names_.tdr);
  if (out_.accel.is_open()) {
    // Buffered samples are flushed before the file closes. A failed close replaces any earlier
    // error.
    OutputAccBuffer();
    acc_buffer_.clear();
    close(out_.accel, names_.accel);
  }
  close(out_.ctd, names_.ctd);
  close(out_.gps, names_.gps);
}

}  // namespace morvane::tdr
