#pragma once
// A download against a tag scripted in memory: the port answers each command
// the moment it is written, and an empty read moves a fake clock on by the
// read time-out, so that long and failing downloads run at once and alike.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "flash/download_host.h"
#include "flash/flash_downloads.h"
#include "link/connection.h"
#include "link/frame_checksum.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "platform/headless_ui.h"
#include "platform/serial_port.h"
#include "platform/settings.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/queued_port.h"

namespace morvane::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t BigEndian(const std::uint8_t* at, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | at[i];
  return v;
}

class ScriptedTag : public morvane::testing::QueuedPort {
 public:
  ScriptedTag(FakeClock& clock, std::uint16_t firmware) : clock_(clock), firmware_(firmware) {}

  long Read(std::uint8_t* buffer, std::size_t capacity) override {
    if (gone) return -1;
    if (!HasQueued()) {
      // Waiting out the read time-out is what moves time for a scripted tag.
      clock_.steady_ms += static_cast<std::uint64_t>(timeout_ms_);
      return 0;
    }
    return static_cast<long>(TakeQueued(buffer, capacity));
  }

  bool Write(const std::uint8_t* data, std::size_t length) override {
    if (gone) return false;
    writes.emplace_back(data, data + length);
    if (unanswered > 0) {
      --unanswered;
      return true;
    }
    switch (data[0]) {
      case 0xF3: {
        const std::uint32_t address = BigEndian(data + 1, 4);
        const std::uint32_t count = BigEndian(data + 5, 2);
        Reply(Bytes(flash.begin() + address, flash.begin() + address + count));
        break;
      }
      case 0x4F:
        Reply(Bytes(32, 0x11));
        break;
      case 0xF2:
        if (firmware_ >= 200) {
          Reply({erase_ack});
        } else {
          Bytes text(old_erase_answer.begin(), old_erase_answer.end());
          text.push_back(0);
          Reply(text);
        }
        break;
    }
    return true;
  }

  // The commands written, by command byte.
  std::vector<Bytes> CommandsOf(std::uint8_t command) const {
    std::vector<Bytes> found;
    for (const auto& w : writes)
      if (w[0] == command) found.push_back(w);
    return found;
  }

  Bytes flash;
  std::vector<Bytes> writes;
  int unanswered = 0;       // the next requests that get no answer
  Bytes before_next_reply;  // noise that reaches the line just ahead of a reply
  bool gone = false;        // the device has vanished: reads and writes fail
  std::uint8_t erase_ack = 0x06;
  std::string old_erase_answer = "Flash erased OK";

 private:
  void Reply(Bytes bytes) {
    bytes.push_back(FrameChecksum(bytes.data(), bytes.size()));
    bytes.insert(bytes.begin(), before_next_reply.begin(), before_next_reply.end());
    before_next_reply.clear();
    Queue(bytes.data(), bytes.size());
  }

  FakeClock& clock_;
  std::uint16_t firmware_;
};

// The main window as a download sees it.
class TestHost : public DownloadHost, public LinkUi {
 public:
  void ShowStatus(std::string_view line) override { status.emplace_back(line); }
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}
  void RaiseSuspendCount() override { ++suspend_count; }
  void LowerSuspendCount() override {
    if (suspend_count > 0) --suspend_count;
  }
  std::uint16_t BodyNumber() const override { return body_number; }
  bool Cpr() const override { return cpr; }
  FlashMap LastFlashMap() const override { return map; }
  FlashMap QueryFlashInfo() override {
    ++queries;
    if (query) map = query();
    return map;
  }

  bool SawStatus(const std::string& line) const {
    for (const auto& s : status)
      if (s == line) return true;
    return false;
  }

  std::vector<std::string> status;
  int suspend_count = 0;
  std::uint16_t body_number = 512;
  bool cpr = false;
  FlashMap map;
  int queries = 0;
  std::function<FlashMap()> query;  // a real query; without it the map stays as set
};

struct ScriptedDownload {
  explicit ScriptedDownload(std::uint16_t firmware = 213)
      : link(host, clock),
        connection(settings, host, link, Connection::kReadTimeoutMs,
                   [this, firmware](const std::string&, int, int timeout) {
                     auto port = std::make_unique<ScriptedTag>(clock, firmware);
                     port->SetReadTimeoutMs(timeout);
                     tag = port.get();
                     return port;
                   }),
        downloads(ui, link, connection, clock, host) {
    link.SetFirmwareVersion(firmware);
    connection.SetStored("scripted", 57600);
    connection.UserConnect();
    host.status.clear();  // the connection's own lines
  }

  // Steps until the download stops asking; returns how many did work.
  int RunSteps(int most = 1 << 22) {
    int n = 0;
    while (n < most && downloads.DownloadStep()) ++n;
    return n;
  }
  // Steps until at least `bytes` have been written to the file.
  void RunUntil(std::uint32_t bytes) {
    while (downloads.job().bytes_done < bytes && downloads.DownloadStep()) {
    }
  }
  Form& Dialog() { return *downloads.job().dialog; }

  TempDir dir;
  FakeClock clock;
  HeadlessUi ui;
  MemorySettings settings;
  TestHost host;
  TagLink link;
  ScriptedTag* tag = nullptr;
  Connection connection;
  FlashDownloads downloads;
};

}  // namespace morvane::testing
