/*
 * Implements the record's typed accessors over its big-endian byte array: Load and Store pair a
 * memcpy with ReverseBytes, and each Get/Put reads or writes the width of its type at the field's
 * offset. Text fields are NUL-terminated char arrays copied without any reversal.
 */
#include "config/body_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "config/c_number.h"

namespace morvane {

// Source and destination must not overlap: done in place with n=2, byte 0 would be overwritten
// before it is read for byte 1.
void ReverseBytes(const std::uint8_t* source, std::uint8_t* destination, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) destination[i] = source[n - 1 - i];
}

namespace {

static_assert(std::endian::native == std::endian::little,
              "the byte-order accessors assume a little-endian host");

// The record lives in wire order (big-endian); a native value is the reversed
// image on this little-endian host.
template <typename T>
T Load(const std::uint8_t* at) {
  // The value passes through a local buffer and memcpy, so the record's bytes need no alignment
  // for T.
  std::uint8_t native[sizeof(T)];
  ReverseBytes(at, native, sizeof(T));
  T value;
  std::memcpy(&value, native, sizeof(T));
  return value;
}

template <typename T>
void Store(std::uint8_t* at, T value) {
  std::uint8_t native[sizeof(T)];
  std::memcpy(native, &value, sizeof(T));
  ReverseBytes(native, at, sizeof(T));
}

}  // namespace

bool BodyRecord::HasValidMagic() const {
  return std::memcmp(bytes_.data(), "BODY", 4) == 0;
}

void BodyRecord::CopyFromReply(const std::uint8_t* reply, std::size_t length) {
  bytes_.fill(0);
  // Zero-filling first means a 256-byte reply leaves bytes 256 to 527 zero; a reply longer than
  // kSize is cut to kSize.
  std::memcpy(bytes_.data(), reply, std::min(length, kSize));
}

std::uint8_t BodyRecord::GetU8(const BodyField& field) const {
  return bytes_[field.offset];
}
void BodyRecord::PutU8(const BodyField& field, std::uint8_t value) {
  bytes_[field.offset] = value;
}

std::uint16_t BodyRecord::GetU16(const BodyField& field) const {
  return Load<std::uint16_t>(&bytes_[field.offset]);
}
void BodyRecord::PutU16(const BodyField& field, std::uint16_t value) {
  Store(&bytes_[field.offset], value);
}

std::uint32_t BodyRecord::GetU32(const BodyField& field) const {
  return Load<std::uint32_t>(&bytes_[field.offset]);
}
void BodyRecord::PutU32(const BodyField& field, std::uint32_t value) {
  Store(&bytes_[field.offset], value);
}

double BodyRecord::GetFloat32(const BodyField& field) const {
  return Load<float>(&bytes_[field.offset]);
}
void BodyRecord::PutFloat32(const BodyField& field, double value) {
  Store(&bytes_[field.offset], NarrowToFloat(value));
}

double BodyRecord::GetFloat64(const BodyField& field) const {
  return Load<double>(&bytes_[field.offset]);
}
void BodyRecord::PutFloat64(const BodyField& field, double value) {
  Store(&bytes_[field.offset], value);
}

std::string BodyRecord::GetText(const BodyField& field) const {
  const char* begin = reinterpret_cast<const char*>(&bytes_[field.offset]);
  const char* end = begin + field.size;
  // The text ends at the first NUL or, when there is none, field.size bytes on.
  return std::string(begin, std::find(begin, end, '\0'));
}

bool BodyRecord::PutText(const BodyField& field, std::string_view text) {
  std::size_t capacity = field.size - 1u;
  // Anything after an embedded NUL is dropped before measuring. With field.size 8, "abcdefghij"
  // stores "abcdefg" and a NUL and returns false.
  text = text.substr(0, text.find('\0'));
  bool fits = text.size() <= capacity;
  std::size_t n = std::min(text.size(), capacity);
  std::memcpy(&bytes_[field.offset], text.data(), n);
  bytes_[field.offset + n] = 0;
  return fits;
}

}  // namespace morvane
