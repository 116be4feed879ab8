#pragma once
// A real pseudo-terminal standing in for a serial device: the program opens
// the device path, the test holds the other end.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace morvane::testing {

class PtyDevice {
 public:
  PtyDevice() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      const char* name = ptsname(master_);
      if (name) path_ = name;
      // Keep the device alive while the program closes and reopens it.
      keep_open_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    }
  }
  ~PtyDevice() {
    if (keep_open_ >= 0) ::close(keep_open_);
    if (master_ >= 0) ::close(master_);
  }
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  bool ok() const { return !path_.empty() && keep_open_ >= 0; }
  const std::string& path() const { return path_; }
  int master() const { return master_; }

 private:
  int master_ = -1;
  int keep_open_ = -1;
  std::string path_;
};

}  // namespace morvane::testing
