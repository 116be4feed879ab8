#pragma once
// A virtual tag on a pseudo-terminal: the program opens the pseudo-terminal's
// device (or a stable link to it) like any serial port, and the tag answers on
// its own thread, paced at the line rate, with the faults it was asked for.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sim/tag_config.h"
#include "sim/tag_model.h"

namespace morvane::sim {

struct VirtualTagOptions {
  TagConfig tag;
  FaultPlan faults;
  int baud = 57600;  // pacing of the tag's replies; 0 sends them at once
  // Replies reach a program whose line is set to another rate as garbage, as
  // on a real UART (the rate the program set is read from the pseudo-terminal).
  bool strict_baud = false;
  std::string link_path;  // a symbolic link kept to the device; empty for none
  std::string body_file;  // loaded at start when present, written at each store
  std::string log_file;   // what the tag received, one line per command; empty for none
};

class VirtualTag {
 public:
  explicit VirtualTag(VirtualTagOptions options);
  ~VirtualTag();
  VirtualTag(const VirtualTag&) = delete;
  VirtualTag& operator=(const VirtualTag&) = delete;

  // Opens the pseudo-terminal, makes the link and starts answering. On failure
  // returns false with the reason.
  bool Start(std::string* error = nullptr);
  // Stops answering, closes the pseudo-terminal and removes the link.
  void Stop();

  // The pseudo-terminal device, e.g. /dev/pts/3.
  const std::string& device_path() const { return device_path_; }
  // What the program should open: the link when there is one, else the device.
  const std::string& port_path() const { return link_path_.empty() ? device_path_ : link_path_; }
  // True once the device has vanished on purpose (FaultPlan::vanish_after).
  bool vanished() const { return vanished_; }

  // Runs `inspect` on the tag's state while the tag is not answering.
  void WithModel(const std::function<void(TagModel&)>& inspect);

 private:
  struct Impl;
  void Run();
  void CloseDevice();

  VirtualTagOptions options_;
  std::unique_ptr<Impl> impl_;
  std::string device_path_;
  std::string link_path_;
  std::thread thread_;
  std::mutex mutex_;
  std::atomic<bool> vanished_{false};
  int master_fd_ = -1;
  int held_slave_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
};

}  // namespace morvane::sim
