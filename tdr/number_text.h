#pragma once
// Number texts exactly as the C printf conversions write them, without the cost
// of parsing a format string for every field of every line.

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>

namespace morvane::tdr {

// printf into a new string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf("%.*f", precision, value): the C++ library guarantees the same text.
inline void AppendFixed(std::string& out, double value, int precision) {
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  out.append(text, result.ptr);
}

// printf("%u") and printf("%d").
inline void AppendInteger(std::string& out, long long value) {
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// printf("%*u", width, value): right-aligned in blanks.
inline void AppendPadded(std::string& out, unsigned value, std::size_t width, char pad = ' ') {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, value);
  std::size_t n = static_cast<std::size_t>(result.ptr - text);
  if (n < width) out.append(width - n, pad);
  out.append(text, n);
}

// printf("%04x").
inline void AppendHex4(std::string& out, unsigned value) {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, value, 16);
  std::size_t n = static_cast<std::size_t>(result.ptr - text);
  if (n < 4) out.append(4 - n, '0');
  out.append(text, n);
}

// Texts of a value computed from a raw 16-bit count, kept once made: the same
// count recurs on most lines of a file.
class RawValueTexts {
 public:
  // Text of raw x scale - offset with `precision` decimals.
  RawValueTexts(double scale, double offset, int precision)
      : scale_(scale), offset_(offset), precision_(precision) {}
  // Starts a new table when the scale or offset changes.
  void Rescale(double scale, double offset);
  void Append(std::string& out, std::uint16_t raw);

 private:
  double scale_, offset_;
  int precision_;
  struct Entry {
    char text[23];
    std::uint8_t length = 0;  // 0: not made yet
  };
  std::unique_ptr<Entry[]> entries_;
};

}  // namespace morvane::tdr
