/*
 * Formats what the progress dialog shows from the running byte counts and the time elapsed since
 * the job was armed.
 */
#include "flash/download_progress.h"

#include <cstdio>

namespace morvane {

int ProgressPercent(std::uint32_t bytes_done, std::uint32_t byte_count) {
  if (byte_count == 0) return 0;
  // Widened to 64 bits so that large counts cannot overflow when multiplied by 100. For example,
  // 300 bytes of 1200 gives 25.
  return static_cast<int>(std::uint64_t{bytes_done} * 100 / byte_count);
}

std::string TransferredText(std::uint32_t bytes_done) {
  char text[32];
  // For example, 12800 bytes gives "12.5".
  std::snprintf(text, sizeof text, "%.1f", bytes_done / 1024.0);
  return text;
}

std::string TimeRemainingText(std::uint32_t bytes_done, std::uint32_t byte_count,
                              std::uint64_t elapsed_ms) {
  // Guarding `bytes_done > byte_count` keeps the unsigned subtraction below from wrapping.
  if (bytes_done == 0 || elapsed_ms == 0 || bytes_done > byte_count) return kNoTimeRemaining;
  const double rate = bytes_done / (static_cast<double>(elapsed_ms) * 0.001);
  // For example, 51200 bytes in 10000 ms is 5120 B/s. With 204800 bytes in all, 153600 bytes
  // remain, which is 30 s and shows as "00:30".
  const auto seconds = static_cast<long long>((byte_count - bytes_done) / rate);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace morvane
