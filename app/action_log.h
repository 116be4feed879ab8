#pragma once
// The workshop's history: every action appended to the global log and, for a
// tag, to that tag's own log, each record opened, written and closed at once.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/log_date.h"
#include "platform/ui_port.h"

namespace morvane {

// Creates the directory (one level) when it is missing; true when it is a directory.
bool EnsureLogDir(const std::filesystem::path& path);

class ActionLog {
 public:
  // The log directory is given as the user sees it (normally "../MVlogs",
  // relative to the working folder); messages name it that way.
  ActionLog(UiPort& ui, Clock& clock, std::string directory);

  void SetHostName(std::string host) { host_ = std::move(host); }
  const std::string& HostName() const { return host_; }
  const std::string& Directory() const { return directory_; }
  std::string GlobalPath() const;
  std::string TagPath(std::uint16_t tag) const;

  // Failures show a message box each and never stop the caller.
  void Write(std::string_view key, std::uint16_t tag, std::string_view text);

 private:
  UiPort& ui_;
  Clock& clock_;
  std::string directory_;
  std::string host_ = "Unknown";
};

}  // namespace morvane
