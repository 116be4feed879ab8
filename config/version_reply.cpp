/*
 * Turns the tag's version reply into its five texts. The reply is copied into a zeroed 128-byte
 * buffer, and each fixed slot is cut at its first NUL. The two firmware checks then test the first
 * text.
 */
#include "config/version_reply.h"

#include <algorithm>
#include <array>

namespace morvane {
namespace {

std::string Slot(const std::array<std::uint8_t, kVersionReplyLength>& reply, std::size_t offset,
                 std::size_t size) {
  const char* begin = reinterpret_cast<const char*>(reply.data() + offset);
  // A slot with no NUL yields all its bytes, so a full 32-byte slot gives 32 characters.
  return std::string(begin, std::find(begin, begin + size, '\0'));
}

}  // namespace

VersionReply ParseVersionReply(const std::uint8_t* reply, std::size_t length) {
  std::array<std::uint8_t, kVersionReplyLength> padded{};
  // Bytes past `length` stay zero, so a reply of 40 bytes leaves the last three texts empty.
  std::copy_n(reply, std::min(length, kVersionReplyLength), padded.begin());
  return VersionReply{Slot(padded, 0, 32), Slot(padded, 32, 16), Slot(padded, 48, 32),
                      Slot(padded, 80, 32), Slot(padded, 112, 16)};
}

bool IsV66Firmware(const VersionReply& reply) {
  return reply.version == "Pelarn v66";
}

bool IsCprFirmware(const VersionReply& reply) {
  return reply.version.starts_with("CPR");
}

}  // namespace morvane
