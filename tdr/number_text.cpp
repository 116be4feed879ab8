#include "tdr/number_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace morvane::tdr {

std::string FormatText(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof text)
    return std::string(text, static_cast<std::size_t>(n));
  std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(long_text.data(), long_text.size(), format, args);
  va_end(args);
  long_text.resize(static_cast<std::size_t>(n));
  return long_text;
}

void RawValueTexts::Rescale(double scale, double offset) {
  // Compare the bits: a NaN scale must not make every call start a new table.
  if (std::memcmp(&scale, &scale_, sizeof scale) == 0 &&
      std::memcmp(&offset, &offset_, sizeof offset) == 0) {
    return;
  }
  scale_ = scale;
  offset_ = offset;
  entries_.reset();
}

void RawValueTexts::Append(std::string& out, std::uint16_t raw) {
  if (!entries_) entries_ = std::make_unique<Entry[]>(65536);
  Entry& entry = entries_[raw];
  if (entry.length == 0) {
    std::string text;
    AppendFixed(text, raw * scale_ - offset_, precision_);
    if (text.size() >= sizeof entry.text) {
      out += text;  // too long to keep; rare enough to make each time
      return;
    }
    std::memcpy(entry.text, text.data(), text.size());
    entry.length = static_cast<std::uint8_t>(text.size());
  }
  out.append(entry.text, entry.length);
}

}  // namespace morvane::tdr
