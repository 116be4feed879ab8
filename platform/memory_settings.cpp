/*
 * Keeps every setting as text in the values map, so numbers round-trip through decimal strings.
 * fail_writes makes writes fail and leaves values untouched, and writes counts the successful
 * ones.
 */
#include <charconv>

#include "platform/settings.h"

namespace morvane {

std::optional<std::uint32_t> MemorySettings::ReadNumber(const std::string& name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  std::uint32_t value = 0;
  const std::string& text = it->second;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse. Empty text, "12x", a minus sign or anything above 4294967295 counts
  // as missing.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> MemorySettings::ReadText(const std::string& name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return it->second;
}

bool MemorySettings::WriteNumber(const std::string& name, std::uint32_t value) {
  if (fail_writes) return false;
  values[name] = std::to_string(value);
  ++writes;
  return true;
}

bool MemorySettings::WriteText(const std::string& name, const std::string& value) {
  if (fail_writes) return false;
  values[name] = value;
  ++writes;
  return true;
}

}  // namespace morvane
