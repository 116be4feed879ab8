#pragma once
// A tag played by the test on the far end of a pseudo-terminal: every burst
// the program writes is one request, answered by the test's function. It can
// also vanish, closing its end while the program waits.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "link/frame_checksum.h"
#include "tests/link/link_test_support.h"

namespace morvane::testing {

using Bytes = std::vector<std::uint8_t>;

// Data followed by its checksum, as the tag sends checked replies.
inline Bytes Checked(Bytes data) {
  data.push_back(FrameChecksum(data.data(), data.size()));
  return data;
}

inline Bytes AsciiBytes(const char* text) {
  return Bytes(text, text + std::char_traits<char>::length(text));
}

class ScriptedTag {
 public:
  // Returns the bytes to send back; empty for silence.
  using Responder = std::function<Bytes(const Bytes& request)>;

  explicit ScriptedTag(Responder responder) : responder_(std::move(responder)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedTag() {
    stop_ = true;
    thread_.join();
  }
  ScriptedTag(const ScriptedTag&) = delete;
  ScriptedTag& operator=(const ScriptedTag&) = delete;

  const std::string& device() const { return peer_.device(); }
  // The next request is not answered; the far end closes instead.
  void VanishOnNextRequest() { vanish_ = true; }

  std::vector<Bytes> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // How many requests began with this command byte.
  int Count(std::uint8_t command) {
    int n = 0;
    for (const Bytes& r : Requests())
      if (!r.empty() && r[0] == command) ++n;
    return n;
  }
  void ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiter{peer_.fd(), POLLIN, 0};
      if (peer_.fd() < 0 || poll(&waiter, 1, 20) <= 0 || !(waiter.revents & POLLIN)) continue;
      std::uint8_t buffer[1024];
      const ssize_t n = read(peer_.fd(), buffer, sizeof buffer);
      if (n <= 0) continue;
      const Bytes request(buffer, buffer + n);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      if (vanish_) {
        peer_.Close();
        return;
      }
      const Bytes reply = responder_(request);
      if (!reply.empty()) peer_.Send(reply);
    }
  }

  PtyPeer peer_;
  Responder responder_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> vanish_{false};
  std::mutex mutex_;
  std::vector<Bytes> requests_;
};

}  // namespace morvane::testing
