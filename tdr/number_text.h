#pragma once
// Number texts exactly as the C printf conversions write them, without the cost
// of parsing a format string for every field of every line.

#include <charconv>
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

// printf("%.*f", precision, value): the C++ library guarantees the same text.
inline void AppendFixed(LineBuffer& out, double value, int precision) {
  if (out.room() < LineBuffer::kNumberRoom) return;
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

// Texts of a value computed from a raw 16-bit count, kept once made: the same
// counts recur line after line. A small direct-mapped table, so that it stays
// in the processor's cache.
class RawValueTexts {
 public:
  // Text of raw x scale - offset with `precision` decimals.
  RawValueTexts(double scale, double offset, int precision)
      : scale_(scale), offset_(offset), precision_(precision) {}
  // Starts a new table when the scale or offset changes.
  void Rescale(double scale, double offset);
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

  double scale_, offset_;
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
