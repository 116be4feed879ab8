#pragma once
// The body dump appended to the action logs after every retrieve and store: a
// key=value line per field, so the workshop keeps what each tag was set to.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class BodyRecord;

// What replaces a secret in the log. Key names and line order stay as they
// are; only the value is hidden.
inline constexpr std::string_view kMaskedSecret = "********";

struct BodyLogContext {
  std::string_view event;     // "Retrieved" or "Stored"
  std::string_view pc_time;   // text of the PC time box
  std::string_view tag_time;  // text of the tag time box
  std::uint16_t firmware_version = 0;
};

// The whole record, "BODY=..." to "===", every line ending in '\n'. The GPRS
// password, the Bluetooth passkey and the password part of the FTP user
// ("user:password") are written as kMaskedSecret.
std::string FormatBodyLog(const BodyRecord& body, const BodyLogContext& context);

// A failed log write, for the caller's message box (warning icon).
struct LogFailure {
  std::string text;
  std::string caption;
};

// Appends a record to directory/file_name, creating the directory (one level:
// its parent must exist) when it is missing.
std::optional<LogFailure> WriteBodyLog(const std::filesystem::path& directory,
                                       const std::string& file_name, std::string_view record);

// Appends a record to the global log "Morvane.log" and to the tag's own log
// "<body number>.log" (also for body number 0); a failure of one does not
// keep the other from being written. Returns the failures in order.
std::vector<LogFailure> AppendBodyLogs(const std::filesystem::path& directory,
                                       std::uint16_t body_number, std::string_view record);

}  // namespace morvane
