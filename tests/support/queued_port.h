/*
 * Serial port whose reads hand out, in order, the bytes that a subclass has queued with Queue. A
 * read never waits and returns 0 when nothing is queued. The read time-out is only stored and
 * reported, starting at 300 ms. Subclasses check HasQueued and may take bytes themselves with
 * TakeQueued.
 */
#pragma once
// A stand-in serial port for scripted tags: what the tag answers waits in a
// queue until the program reads it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/serial_port.h"

namespace morvane::testing {

class QueuedPort : public SerialPort {
 public:
  long Read(std::uint8_t* buffer, std::size_t capacity) override {
    return static_cast<long>(TakeQueued(buffer, capacity));
  }
  int ReadTimeoutMs() const override { return timeout_ms_; }
  void SetReadTimeoutMs(int ms) override { timeout_ms_ = ms; }
  const std::string& Name() const override { return name_; }

 protected:
  void Queue(const std::uint8_t* bytes, std::size_t length) {
    pending_.insert(pending_.end(), bytes, bytes + length);
  }
  bool HasQueued() const { return !pending_.empty(); }
  // Takes at most capacity bytes from the front: with 5 queued and capacity 3, 3 are copied and 2
  // stay for the next read.
  std::size_t TakeQueued(std::uint8_t* buffer, std::size_t capacity) {
    const std::size_t n = std::min(capacity, pending_.size());
    std::copy_n(pending_.begin(), n, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }

  int timeout_ms_ = 300;

 private:
  std::string name_ = "scripted";
  std::deque<std::uint8_t> pending_;
};

}  // namespace morvane::testing
