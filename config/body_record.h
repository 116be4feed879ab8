#pragma once
// The tag's 528-byte configuration record, kept exactly as it travels on the
// wire: every multi-byte number big-endian. Numbers are never read in place as
// native values; the accessors below reverse the bytes on the way in and out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/body_fields.h"

namespace morvane {

// Copies n bytes so that destination byte i is source byte n-1-i. The one
// primitive behind every multi-byte access to the record.
void ReverseBytes(const std::uint8_t* source, std::uint8_t* destination, std::size_t n);

class BodyRecord {
 public:
  static constexpr std::size_t kSize = 528;

  BodyRecord() { bytes_.fill(0); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return kSize; }

  // The first four bytes read "BODY", exactly.
  bool HasValidMagic() const;

  // Replaces the whole record with a reply of `length` bytes; the tag does not
  // define anything past what it sent, so the rest becomes zero.
  void CopyFromReply(const std::uint8_t* reply, std::size_t length);

  std::uint8_t GetU8(const BodyField& field) const;
  void PutU8(const BodyField& field, std::uint8_t value);
  std::uint16_t GetU16(const BodyField& field) const;
  void PutU16(const BodyField& field, std::uint16_t value);
  // `swap u32`: the same reversal serves reading and writing.
  std::uint32_t GetU32(const BodyField& field) const;
  void PutU32(const BodyField& field, std::uint32_t value);
  // Single precision widened on the way out, narrowed on the way in.
  double GetFloat32(const BodyField& field) const;
  void PutFloat32(const BodyField& field, double value);
  double GetFloat64(const BodyField& field) const;
  void PutFloat64(const BodyField& field, double value);

  // A char[n] field up to its NUL (or all n bytes when it holds none).
  std::string GetText(const BodyField& field) const;
  // Stores at most n-1 characters and the NUL; the bytes after the NUL keep
  // what they held. Returns false when the text had to be cut.
  bool PutText(const BodyField& field, std::string_view text);

 private:
  std::array<std::uint8_t, kSize> bytes_;
};

}  // namespace morvane
