#pragma once
// Converting a downloaded compressed TDR file into its text files: depth
// ("_tdr.txt"), CTD profiles ("_ctd.txt"), GPS records ("_gps.txt") and
// accelerometer samples ("_accel.txt"), each created only when it gets data.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morvane::tdr {

struct LineCounts {
  std::uint32_t tdr = 0;
  std::uint32_t ctd = 0;
  std::uint32_t gps = 0;
  std::uint32_t accel = 0;
};

struct ConversionPaths {
  std::string input;
  std::string tdr;
  std::string ctd;
  std::string gps;
  std::string accel;
};

struct ConversionResult {
  bool ok = false;
  // The last error, as shown to the user (ends in a line feed); empty when none.
  std::string error_text;
  // Stream bytes consumed when decoding stopped.
  std::uint64_t final_position = 0;
  LineCounts lines;
  unsigned regime = 9;
  unsigned code_version = 0;
  std::uint64_t warnings = 0;
  // A block code was found (bytes before the first one are skipped).
  bool found_data = false;
  // The input ended before an END_OF_DATA code: a short or still growing file.
  bool truncated = false;
};

// Called whenever the position reaches a multiple of 1024.
using ProgressCallback = std::function<void(std::uint64_t position, const LineCounts& lines)>;
// Decoder warnings about odd stream contents (the text without "WARNING: ").
using WarningCallback = std::function<void(std::string_view text)>;

// The name of an output file: the source path cut at its first "_compressed.dat",
// else at its first "_debug.txt", else at the last "." of its file name, then
// `suffix` appended.
std::string DeriveOutputName(std::string_view source, std::string_view suffix);

// The four output paths of `input`, beside it or, when `out_dir` is not empty,
// under the same names in that folder.
ConversionPaths OutputPathsFor(const std::string& input, const std::string& out_dir = {});

// Decodes paths.input into the four outputs. Never throws.
ConversionResult DecodeTdrFile(const ConversionPaths& paths, const ProgressCallback& progress = {},
                               const WarningCallback& warning = {});

struct ConversionOptions {
  std::string out_dir;  // empty: beside the input
  ProgressCallback progress;
  WarningCallback warning;
};

// "Convert this file": derives the output names and decodes.
ConversionResult ConvertTdrFile(const std::string& input, const ConversionOptions& options = {});

}  // namespace morvane::tdr
