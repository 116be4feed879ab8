/*
 * Formats printf text into a new string and fills the per-count text cache of RawValueTexts. Make
 * writes a value's text straight into the caller's line and keeps a copy in the table slot of its
 * count. Rescale empties that table whenever a or b change.
 */
#include "tdr/number_text.h"

#include <algorithm>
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
  // n leaves out the terminator, so an n equal to the buffer size means the text was cut off; the
  // second pass then gets exactly the room it needs.
  if (static_cast<std::size_t>(n) < sizeof text)
    return std::string(text, static_cast<std::size_t>(n));
  std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(long_text.data(), long_text.size(), format, args);
  va_end(args);
  long_text.resize(static_cast<std::size_t>(n));
  return long_text;
}

void RawValueTexts::Rescale(double a, double b) {
  // Compare the bits: a NaN parameter must not make every call start a new table.
  if (std::memcmp(&a, &a_, sizeof a) == 0 && std::memcmp(&b, &b_, sizeof b) == 0) return;
  a_ = a;
  b_ = b;
  if (entries_) std::fill_n(entries_.get(), kEntries, Entry{});
}

void RawValueTexts::Make(LineBuffer& out, std::uint16_t raw) {
  LineBuffer& text = out;
  const std::size_t start = text.size();
  AppendFixed(text, Value(raw), precision_);
  const std::size_t length = text.size() - start;
  // Counts 904 and 5000 share slot 904, and entry.raw tells them apart.
  Entry& entry = entries_[raw % kEntries];
  if (length > 0 && length < sizeof entry.text) {  // longer texts are made each time
    std::memcpy(entry.text, text.data() + start, length);
    entry.length = static_cast<std::uint8_t>(length);
    entry.raw = raw;
  }
}

}  // namespace morvane::tdr
