#pragma once
// Number texts exactly as the C printf conversions write them, without the cost
// of parsing a format string for every field of every line.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::tdr {

// printf into a new string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line of output text being put together in memory that someone else
// owns. Lines stay far below its capacity; what would not fit is cut rather
// than written past the end.
class LineBuffer {
 public:
  // Room that a number text may need at most (a double in fixed notation).
  static constexpr std::size_t kNumberRoom = 400;

  LineBuffer(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}

  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  std::size_t room() const { return capacity_ - size_; }
  const char* data() const { return data_; }
  char* end() { return data_ + size_; }
  void advance(std::size_t n) { size_ += n; }
  operator std::string_view() const { return {data_, size_}; }
  std::string str() const { return {data_, size_}; }

  LineBuffer& operator+=(char c) {
    if (size_ < capacity_) data_[size_++] = c;
    return *this;
  }
  LineBuffer& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  void append(const char* text, std::size_t n) {
    if (n > room()) n = room();
    std::memcpy(data_ + size_, text, n);
    size_ += n;
  }
  void append(const char* begin, const char* end) {
    append(begin, static_cast<std::size_t>(end - begin));
  }
  void append(std::size_t n, char c) {
    if (n > room()) n = room();
    std::memset(data_ + size_, c, n);
    size_ += n;
  }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// A line with its own storage.
class OwnedLine : public LineBuffer {
 public:
  explicit OwnedLine(std::size_t capacity = 4096)
      : LineBuffer(nullptr, 0), storage_(std::make_unique<char[]>(capacity)) {
    static_cast<LineBuffer&>(*this) = LineBuffer(storage_.get(), capacity);
  }

 private:
  std::unique_ptr<char[]> storage_;
};

// printf("%.*f", precision, value). Values of up to four decimals whose scaled
// value is clear of a rounding tie are written from one multiplication: its error
// (at most half a unit in the last place, below 5e-7 under 2^32) cannot move them
// across the tie. All others go to the C++ library, which guarantees printf's text.
inline void AppendFixed(LineBuffer& out, double value, int precision) {
  if (out.room() < LineBuffer::kNumberRoom) return;
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  static constexpr std::uint32_t kUnits[] = {1, 10, 100, 1000, 10000};
  if (precision >= 1 && precision <= 4) {
    const double scaled = std::fabs(value) * kScale[precision];
    if (scaled < 4294967296.0) {  // false for NaN and infinity too
      const double whole = std::floor(scaled);
      const double fraction = scaled - whole;  // exact
      if (std::fabs(fraction - 0.5) > 1e-6) {
        const std::uint64_t units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
        char* p = out.end();
        if (std::signbit(value)) *p++ = '-';
        p = std::to_chars(p, p + 24, units / kUnits[precision]).ptr;
        *p++ = '.';
        std::uint32_t decimals = static_cast<std::uint32_t>(units % kUnits[precision]);
        for (int i = precision - 1; i >= 0; --i) {
          p[i] = static_cast<char>('0' + decimals % 10);
          decimals /= 10;
        }
        out.advance(static_cast<std::size_t>(p + precision - out.end()));
        return;
      }
    }
  }
  auto result =
      std::to_chars(out.end(), out.end() + out.room(), value, std::chars_format::fixed, precision);
  out.advance(static_cast<std::size_t>(result.ptr - out.end()));
}

// printf("%u") and printf("%d").
inline void AppendInteger(LineBuffer& out, long long value) {
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

// printf("%*u", width, value): right-aligned in blanks.
inline void AppendPadded(LineBuffer& out, unsigned value, std::size_t width) {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, value);
  std::size_t n = static_cast<std::size_t>(result.ptr - text);
  if (n < width) out.append(width - n, ' ');
  out.append(text, n);
}

// printf("%04x").
inline void AppendHex4(LineBuffer& out, unsigned value) {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, value, 16);
  std::size_t n = static_cast<std::size_t>(result.ptr - text);
  if (n < 4) out.append(4 - n, '0');
  out.append(text, n);
}

// How a value is computed from a raw count, with the two parameters a and b,
// in the order of operations that gives the decoder's exact results.
enum class RawFormula {
  kScaledLessOffset,   // raw x a - b
  kLessOffsetDivided,  // (raw - a) / b
  kLessOffsetScaled,   // (raw - a) x b
};

// Texts of a value computed from a raw 16-bit count, kept once made: the same
// counts recur line after line. A small direct-mapped table, so that it stays
// in the processor's cache.
class RawValueTexts {
 public:
  RawValueTexts(RawFormula formula, double a, double b, int precision)
      : formula_(formula), a_(a), b_(b), precision_(precision) {}
  // Starts a new table when a parameter changes.
  void Rescale(double a, double b);
  double Value(std::uint16_t raw) const {
    switch (formula_) {
      case RawFormula::kScaledLessOffset:
        return raw * a_ - b_;
      case RawFormula::kLessOffsetDivided:
        return (raw - a_) / b_;
      default:
        return (raw - a_) * b_;
    }
  }
  void Append(LineBuffer& out, std::uint16_t raw) {
    if (!entries_) entries_ = std::make_unique<Entry[]>(kEntries);
    const Entry& entry = entries_[raw % kEntries];
    if (entry.length != 0 && entry.raw == raw && out.room() >= sizeof(Entry)) {
      std::memcpy(out.end(), &entry, sizeof(Entry));  // a fixed size copies fastest
      out.advance(entry.length);
    } else {
      Make(out, raw);
    }
  }

 private:
  static constexpr std::size_t kEntries = 4096;
  void Make(LineBuffer& out, std::uint16_t raw);

  RawFormula formula_;
  double a_, b_;
  int precision_;
  struct Entry {
    char text[13];
    std::uint8_t length = 0;  // 0: empty
    std::uint16_t raw = 0;
  };
  static_assert(sizeof(Entry) == 16);
  std::unique_ptr<Entry[]> entries_;
};

}  // namespace morvane::tdr
