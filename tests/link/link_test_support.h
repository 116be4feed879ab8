#pragma once
// Test doubles for the tag link: a user interface and settings that record what
// they were told, a clock that only counts sleeps, a port that counts reads,
// and the far end of a pseudo-terminal for scripted peers.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/link_ui.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace morvane::testing {

class RecordingUi : public LinkUi {
 public:
  void ShowStatus(std::string_view line) override { status.emplace_back(line); }
  void ShowTraffic(const std::uint8_t* bytes, std::size_t count, bool sent) override {
    if (count == 0) {
      ++traffic_clears;
      return;
    }
    (sent ? sent_bytes : received_bytes).emplace_back(bytes, bytes + count);
  }
  void SetPortStatus(std::string_view text) override { port_status = text; }

  bool Saw(const std::string& line) const {
    for (const auto& s : status)
      if (s == line) return true;
    return false;
  }

  std::vector<std::string> status;
  std::vector<std::vector<std::uint8_t>> sent_bytes, received_bytes;
  int traffic_clears = 0;
  std::string port_status;
};

class RecordingSettings : public Settings {
 public:
  std::optional<std::uint32_t> ReadNumber(const std::string& name) override {
    auto it = numbers.find(name);
    return it == numbers.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::string> ReadText(const std::string& name) override {
    auto it = texts.find(name);
    return it == texts.end() ? std::nullopt : std::optional(it->second);
  }
  bool WriteNumber(const std::string& name, std::uint32_t value) override {
    numbers[name] = value;
    writes.push_back(name);
    return true;
  }
  bool WriteText(const std::string& name, const std::string& value) override {
    texts[name] = value;
    writes.push_back(name);
    return true;
  }
  std::map<std::string, std::uint32_t> numbers;
  std::map<std::string, std::string> texts;
  std::vector<std::string> writes;
};

class CountingClock : public Clock {
 public:
  UtcTime NowUtc() override { return {}; }
  std::uint64_t SteadyMs() override { return slept_ms; }
  void SleepMs(unsigned ms) override {
    sleeps.push_back(ms);
    slept_ms += ms;
  }
  std::vector<unsigned> sleeps;
  std::uint64_t slept_ms = 0;
};

// Passes everything to a real port and records each read's request and result.
class CountingPort : public SerialPort {
 public:
  explicit CountingPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
  long Read(std::uint8_t* buffer, std::size_t capacity) override {
    const long got = port_->Read(buffer, capacity);
    reads.push_back({capacity, got});
    return got;
  }
  bool Write(const std::uint8_t* data, std::size_t length) override {
    return port_->Write(data, length);
  }
  int ReadTimeoutMs() const override { return port_->ReadTimeoutMs(); }
  void SetReadTimeoutMs(int ms) override { port_->SetReadTimeoutMs(ms); }
  const std::string& Name() const override { return port_->Name(); }

  struct ReadCall {
    std::size_t capacity;
    long result;
  };
  std::vector<ReadCall> reads;

 private:
  std::unique_ptr<SerialPort> port_;
};

// A port that hands out scripted read results (a count of zero bytes, or -1),
// then silence; it records the read time-out of every read.
class ScriptedPort : public SerialPort {
 public:
  explicit ScriptedPort(std::vector<long> results) : results_(std::move(results)) {}
  long Read(std::uint8_t* buffer, std::size_t capacity) override {
    timeouts_seen.push_back(timeout_);
    if (next_ >= results_.size()) return 0;
    const long n = std::min<long>(results_[next_++], static_cast<long>(capacity));
    for (long i = 0; i < n; ++i) buffer[i] = 0;
    return n;
  }
  bool Write(const std::uint8_t*, std::size_t) override { return true; }
  int ReadTimeoutMs() const override { return timeout_; }
  void SetReadTimeoutMs(int ms) override { timeout_ = ms; }
  const std::string& Name() const override { return name_; }
  std::vector<int> timeouts_seen;

 private:
  std::vector<long> results_;
  std::size_t next_ = 0;
  int timeout_ = 300;
  std::string name_ = "scripted";
};

// The tag's end of a pseudo-terminal; the program's end is opened with OpenPort.
class PtyPeer {
 public:
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      char name[128];
      if (ptsname_r(master_, name, sizeof name) == 0) device_ = name;
    }
  }
  ~PtyPeer() { Close(); }
  const std::string& device() const { return device_; }
  int fd() const { return master_; }

  void Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
      if (put <= 0) return;
      done += static_cast<std::size_t>(put);
    }
  }
  // What the program wrote, waiting up to `wait_ms` for it to start arriving.
  std::vector<std::uint8_t> Take(int wait_ms = 2000) {
    std::vector<std::uint8_t> got;
    pollfd waiter{master_, POLLIN, 0};
    int timeout = wait_ms;
    std::uint8_t buffer[4096];
    while (poll(&waiter, 1, timeout) > 0 && (waiter.revents & POLLIN)) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
      timeout = 50;  // the rest of a burst follows closely
    }
    return got;
  }
  void Close() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string device_;
};

}  // namespace morvane::testing
