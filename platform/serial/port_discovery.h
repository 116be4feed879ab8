#pragma once
// The serial devices of this machine, for the port list of the main window, and
// a watcher that tells when devices come or go.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct SerialPortEntry {
  std::string path;   // what OpenPort takes: /dev/ttyUSB0, /dev/rfcomm0, /tmp/morvane-tag
  std::string label;  // what the user sees in the port list
  bool operator==(const SerialPortEntry&) const = default;
};

// Where to look; tests point these at a tree of their own.
struct PortDiscoveryPaths {
  std::string sysfs_tty = "/sys/class/tty";
  std::string dev = "/dev";
  // Links that a running virtual tag keeps to its pseudo-terminal; listed when
  // they exist and lead to a pseudo-terminal.
  std::vector<std::string> virtual_tag_links = {"/tmp/morvane-tag"};
};

// Every serial device that has hardware behind it (a tty with a device, whose
// UART is really present) and every rfcomm device, in natural order of device
// name, then the virtual tags. Labels carry the /dev/serial/by-id name when
// there is one.
std::vector<SerialPortEntry> ListSerialPorts(const PortDiscoveryPaths& paths = {});

// Orders names with their digit runs compared as numbers: ttyUSB2 before ttyUSB10.
bool NaturalLess(std::string_view a, std::string_view b);

// Polled once a tick. Watches /dev (and the virtual tags' folders) with inotify
// and rescans at least every few seconds, so an arrival or removal is noticed
// even where inotify is unavailable.
class PortWatcher {
 public:
  explicit PortWatcher(PortDiscoveryPaths paths = {}, int rescan_interval_ms = 3000);
  ~PortWatcher();
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

  // True when the list differs from the one last returned by Ports(); cheap
  // when nothing happened.
  bool Changed();
  // The current list (rescanned by Changed() when something happened).
  const std::vector<SerialPortEntry>& Ports();

 private:
  struct Inotify;
  bool Rescan();
  PortDiscoveryPaths paths_;
  int rescan_interval_ms_;
  std::unique_ptr<Inotify> inotify_;
  std::vector<SerialPortEntry> ports_;
  bool changed_ = false;
  long long last_scan_ms_ = 0;
};

}  // namespace morvane
