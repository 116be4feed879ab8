/*
 * Formats flash byte counts and chip status words as the short texts the flash group shows.
 */
#include "config/size_text.h"

#include <cstdio>

namespace morvane {

std::string FormatSize(std::uint32_t bytes) {
  char text[32];
  if (bytes == 0) return "0";
  // Small counts never show "0.0 kB": 40 bytes, about 0.04 kB, still reads "0.1 kB".
  if (bytes < 150) return "0.1 kB";
  if (bytes < 1000)
    std::snprintf(text, sizeof text, "%.1f kB", bytes / 1024.0);
  else if (bytes < 1024000)
    std::snprintf(text, sizeof text, "%.0f kB", bytes / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  return text;
}

std::string FormatStatusWord(std::uint16_t status) {
  char text[16];
  switch (status) {
    case 0:
      return "n/a";
    case 1:
      return "Dead";
    case 2:
      return "Fault";
  }
  if (status < 0xEE00)
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(status));
  else
    std::snprintf(text, sizeof text, "Err %x", static_cast<unsigned>(status | 0xFFu));
  return text;
}

}  // namespace morvane
