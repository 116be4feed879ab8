// Notices serial devices arriving and leaving, in place of WM_DEVICECHANGE.

#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/serial/port_discovery.h"

namespace morvane {
namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The inotify descriptor; any event in a watched folder triggers a rescan, which
// decides whether the list really changed.
struct PortWatcher::Inotify {
  int fd = -1;
  ~Inotify() {
    if (fd >= 0) close(fd);
  }
  // Reads and discards queued events until the non-blocking read stops returning data; their
  // contents do not matter, and draining stops the same events from triggering again next call.
  bool EventsPending() {
    if (fd < 0) return false;
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) any = true;
    return any;
  }
};

PortWatcher::PortWatcher(PortDiscoveryPaths paths, int rescan_interval_ms)
    : paths_(std::move(paths)),
      rescan_interval_ms_(rescan_interval_ms),
      inotify_(std::make_unique<Inotify>()) {
  // If inotify cannot be set up, the descriptor stays -1, EventsPending always reports nothing,
  // and only the timed rescan notices changes.
  inotify_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_->fd >= 0) {
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
    (void)inotify_add_watch(inotify_->fd, paths_.dev.c_str(), kMask);
    for (const auto& link : paths_.virtual_tag_links) {
      // The folder holding each link is watched, so creating or removing the link is seen; a bare
      // name has an empty parent and is skipped.
      const auto folder = std::filesystem::path(link).parent_path();
      if (!folder.empty()) (void)inotify_add_watch(inotify_->fd, folder.c_str(), kMask);
    }
  }
  ports_ = ListSerialPorts(paths_);
  last_scan_ms_ = NowMs();
}

PortWatcher::~PortWatcher() = default;

bool PortWatcher::Rescan() {
  auto now = ListSerialPorts(paths_);
  last_scan_ms_ = NowMs();
  if (now == ports_) return false;
  ports_ = std::move(now);
  return true;
}

bool PortWatcher::Changed() {
  const bool events = inotify_->EventsPending();
  // Rescans on any event or once the interval has passed, e.g. interval 1000 ms and last scan at
  // 5000 ms gives a rescan at 6000 ms or later; the flag is then cleared, so each change is
  // reported once.
  if (events || NowMs() - last_scan_ms_ >= rescan_interval_ms_) changed_ |= Rescan();
  const bool result = changed_;
  changed_ = false;
  return result;
}

// The vector's contents change when a later Rescan finds a different list.
const std::vector<SerialPortEntry>& PortWatcher::Ports() {
  return ports_;
}

}  // namespace morvane
