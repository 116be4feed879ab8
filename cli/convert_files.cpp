/*
 * Converts one downloaded TDR file and reports it. The path is first checked with stat.
 * tdr::ConvertTdrFile then runs with a progress bar fed by its progress callback, and with a
 * printer for its warnings when asked. One line of counts follows on standard output, plus a
 * FAILED line when the result calls for one. The bar is drawn on standard error.
 */
#include "cli/convert_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/progress_bar.h"
#include "tdr/convert.h"

namespace morvane {
namespace {

std::string TrimmedError(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

// Converts one file and reports it; false when the file did not convert completely.
bool ConvertTdrFileAndReport(const std::string& path, const std::string& out_dir, bool warnings,
                             bool quiet) {
  struct stat info {};
  // The cause comes from errno, such as a missing file or a denied search permission.
  if (::stat(path.c_str(), &info) != 0) {
    std::printf("%s: FAILED: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    std::printf("%s: FAILED: is a directory, not a TDR file\n", path.c_str());
    return false;
  }
  // An empty file is refused before the decoder runs.
  if (info.st_size == 0) {
    std::printf("%s: FAILED: empty file, nothing to convert\n", path.c_str());
    return false;
  }

  // Large files get a bar; small ones are done before it would be seen.
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  // A total of 0 means no bar: with --quiet, or below 4u << 20 = 4194304 bytes.
  ProgressBar bar(stderr, path, quiet || size < (4u << 20) ? 0 : size);
  tdr::ConversionOptions options;
  options.out_dir = out_dir;
  options.progress = [&bar](std::uint64_t position, const tdr::LineCounts&) {
    bar.Update(position);
  };
  if (warnings) {
    options.warning = [&bar](std::string_view text) {
      // The bar is ended before each warning so the two do not share a line.
      bar.Finish();
      std::printf("WARNING: %.*s\n", static_cast<int>(text.size()), text.data());
    };
  }
  const tdr::ConversionResult result = tdr::ConvertTdrFile(path, options);
  bar.Finish();

  const auto& lines = result.lines;
  const unsigned long long position = result.final_position;
  // A decode error still lets the counts of what was written before it print below; the function
  // returns false through result.ok.
  if (!result.ok) {
    std::printf("%s: FAILED at byte %llu (0x%llx): %s\n", path.c_str(), position, position,
                TrimmedError(result.error_text).c_str());
  } else if (!result.found_data) {
    std::printf("%s: FAILED: no TDR data found in %llu bytes\n", path.c_str(), position);
    return false;
  }
  std::printf("%s: %u TDR lines, %u CTD lines, %u GPS records, %u accelerometer lines",
              path.c_str(), lines.tdr, lines.ctd, lines.gps, lines.accel);
  if (result.warnings > 0) {
    std::printf(", %llu warnings", static_cast<unsigned long long>(result.warnings));
  }
  std::printf("\n");
  // A stream that decoded cleanly but ran out without its end code still shows its counts, then
  // fails.
  if (result.ok && result.truncated) {
    std::printf(
        "%s: FAILED: truncated, the data end at byte %llu (0x%llx) without an END_OF_DATA code\n",
        path.c_str(), position, position);
    return false;
  }
  return result.ok;
}

}  // namespace morvane
