#pragma once
// The tag's answer to the version command (0x56): five NUL-terminated texts in
// fixed slots of a 128-byte reply.

#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane {

inline constexpr std::size_t kVersionReplyLength = 128;

struct VersionReply {
  std::string version;  // "Tag program id"
  std::string parms;
  std::string desc;
  std::string options;
  std::string built;
};

// `length` bytes of reply; the slots past them read as empty.
VersionReply ParseVersionReply(const std::uint8_t* reply, std::size_t length);

// The firmware that reports itself exactly as "Pelarn v66" takes the full body.
bool IsV66Firmware(const VersionReply& reply);
// Tags whose version text begins with "CPR".
bool IsCprFirmware(const VersionReply& reply);

}  // namespace morvane
