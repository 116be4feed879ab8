// Serial devices from sysfs and /dev, in place of a registry of COM numbers.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/serial/port_discovery.h"

namespace morvane {
namespace fs = std::filesystem;
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// serial_core lists every UART slot the driver reserved (ttyS0..ttyS31); the
// "type" attribute is 0 for a slot with no UART behind it.
bool UartAbsent(const fs::path& tty_dir) {
  std::ifstream type_file(tty_dir / "type");
  int type = -1;
  // A missing or unreadable type file fails the extraction, so the UART counts as present.
  return type_file >> type && type == 0;
}

// Device node (canonical path) to its persistent name under /dev/serial/by-id.
std::map<std::string, std::string> ByIdNames(const fs::path& dev) {
  std::map<std::string, std::string> names;
  std::error_code ec;
  // The error_code overloads mean a missing by-id folder yields an empty map instead of throwing.
  for (fs::directory_iterator it(dev / "serial" / "by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code resolve_ec;
    const fs::path target = fs::canonical(it->path(), resolve_ec);
    // Keyed by canonical target, so a lookup with the canonical device path matches. Links that
    // cannot be resolved are skipped.
    if (!resolve_ec) names.emplace(target.string(), it->path().filename().string());
  }
  return names;
}

bool IsPseudoTerminalLink(const std::string& link) {
  std::error_code ec;
  if (!fs::is_symlink(link, ec)) return false;
  const fs::path target = fs::read_symlink(link, ec);
  // Only a link whose target text starts with /dev/pts/ and still exists qualifies. A relative
  // target fails the prefix test.
  return !ec && StartsWith(target.string(), "/dev/pts/") && fs::exists(target, ec);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool a_digit = std::isdigit(static_cast<unsigned char>(a[i]));
    const bool b_digit = std::isdigit(static_cast<unsigned char>(b[j]));
    if (a_digit && b_digit) {
      std::size_t a_end = i, b_end = j;
      while (a_end < a.size() && std::isdigit(static_cast<unsigned char>(a[a_end]))) ++a_end;
      while (b_end < b.size() && std::isdigit(static_cast<unsigned char>(b[b_end]))) ++b_end;
      std::string_view a_num = a.substr(i, a_end - i), b_num = b.substr(j, b_end - j);
      while (a_num.size() > 1 && a_num[0] == '0') a_num.remove_prefix(1);
      while (b_num.size() > 1 && b_num[0] == '0') b_num.remove_prefix(1);
      // After leading zeros are stripped, a shorter digit run is the smaller number. For example,
      // ttyUSB2 versus ttyUSB10 compares "2" with "10" by length and returns true.
      if (a_num.size() != b_num.size()) return a_num.size() < b_num.size();
      if (a_num != b_num) return a_num < b_num;
      i = a_end;
      j = b_end;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one name runs out first, the one with less left over is smaller. Equal leftovers return
  // false, so "a07" and "a7" sort as equivalent.
  return a.size() - i < b.size() - j;
}

std::vector<SerialPortEntry> ListSerialPorts(const PortDiscoveryPaths& paths) {
  const fs::path dev(paths.dev);
  std::vector<std::string> names;
  std::error_code ec;
  // A missing sysfs folder ends the loop quietly through ec.
  for (fs::directory_iterator it(paths.sysfs_tty, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code entry_ec;
    if (!StartsWith(name, "rfcomm")) {
      // Virtual consoles and pseudo-terminals have no device behind them.
      if (!fs::exists(fs::symlink_status(it->path() / "device", entry_ec))) continue;
      if (UartAbsent(it->path())) continue;
    }
    // A tty is listed only when its node exists in the dev folder.
    if (fs::exists(dev / name, entry_ec)) names.push_back(name);
  }
  // rfcomm devices bound while sysfs was not looked at, or in a container
  // whose sysfs does not show them.
  for (fs::directory_iterator it(dev, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Skips rfcomm names already found through sysfs.
    if (StartsWith(name, "rfcomm") && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);

  const auto by_id = ByIdNames(dev);
  std::vector<SerialPortEntry> ports;
  for (const auto& name : names) {
    const std::string path = (dev / name).string();
    std::string label = path;
    std::error_code resolve_ec;
    // canonical resolves links, so a node reached through a link still matches its by-id name.
    const auto found = by_id.find(fs::canonical(path, resolve_ec).string());
    if (!resolve_ec && found != by_id.end()) {
      // A by-id name takes precedence over the Bluetooth label.
      label += " (" + found->second + ")";
    } else if (StartsWith(name, "rfcomm")) {
      label += " (Bluetooth)";
    }
    ports.push_back({path, label});
  }
  // Virtual tags come after the sorted devices, in the order they are configured.
  for (const auto& link : paths.virtual_tag_links) {
    if (IsPseudoTerminalLink(link)) ports.push_back({link, link + " (virtual tag)"});
  }
  return ports;
}

}  // namespace morvane
