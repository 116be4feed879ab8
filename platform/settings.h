#pragma once
// Persistent program settings (the "Dralo"/"Morvane" store).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace morvane {

class Settings {
 public:
  virtual ~Settings() = default;
  // Returns the value when it is present and is a 32-bit unsigned number.
  virtual std::optional<std::uint32_t> ReadNumber(const std::string& name) = 0;
  virtual std::optional<std::string> ReadText(const std::string& name) = 0;
  virtual bool WriteNumber(const std::string& name, std::uint32_t value) = 0;
  virtual bool WriteText(const std::string& name, const std::string& value) = 0;
};

// Kept in memory only; for tests and for runs that must not touch the user's store.
class MemorySettings : public Settings {
 public:
  std::optional<std::uint32_t> ReadNumber(const std::string& name) override;
  std::optional<std::string> ReadText(const std::string& name) override;
  bool WriteNumber(const std::string& name, std::uint32_t value) override;
  bool WriteText(const std::string& name, const std::string& value) override;

  std::map<std::string, std::string> values;
  bool fail_writes = false;
  int writes = 0;  // successful writes, so that tests can tell a rewrite
};

// The user's store through QSettings: organisation "Dralo", application
// "Morvane" (an INI file under ~/.config on Linux). A file path overrides the
// location, for tests and portable installs.
std::unique_ptr<Settings> MakeQtSettings(const std::string& ini_path = {});

}  // namespace morvane
