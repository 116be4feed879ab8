#include "link/tag_link.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "link/command_frame.h"
#include "link/frame_checksum.h"

namespace morvane {
namespace {

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNotApplicable = 0x18;
// Empty one-byte reads in a row that end the resynchronisation after a bad checksum.
constexpr int kQuietReadsToResync = 10;
// A line that keeps delivering stale bytes must not hold the program forever;
// after this many drain rounds the command goes out anyway.
constexpr int kMaxNoiseRounds = 100;

}  // namespace

void TagLink::SendCommand(std::uint8_t command, const std::uint8_t* payload,
                          std::size_t payload_length) {
  const auto frame = BuildCommandFrame(command, payload, payload_length, firmware_version_);
  WriteRaw(frame.data(), frame.size());
  const unsigned pause = PacingMs(frame.size());
  if (pause > 0) clock_.SleepMs(pause);
}

void TagLink::WriteRaw(const std::uint8_t* bytes, std::size_t length) {
  if (port_ == nullptr) return;
  for (int round = 0; round < kMaxNoiseRounds && DrainInput(*port_) > 0; ++round) {
    ui_.ShowStatus("Receiving noise");
  }
  (void)port_->Write(bytes, length);
  ui_.ShowTraffic(bytes, length, true);
}

std::size_t TagLink::ReceiveReply(std::uint8_t* dest, std::size_t expected, bool checked,
                                  int idle_limit) {
  if (expected == 0 || expected > kMaxReply) expected = kMaxReply;
  // A limit below 1 would never run out; one empty read is the least wait.
  int idle_left = std::max(idle_limit, 1);
  const std::size_t wanted = expected + (checked ? 1 : 0);
  std::memset(staging_.data(), 0, wanted);

  std::size_t got = 0;
  if (port_ != nullptr) {
    while (got < wanted) {
      const long n = port_->Read(staging_.data() + got, std::min(wanted - got, kReadChunk));
      if (n < 0) return 0;
      if (n == 0) {
        if (--idle_left == 0) break;
        continue;
      }
      got += static_cast<std::size_t>(n);
    }
  }
  if (got == 0) {
    dest[0] = 0;
    return 0;
  }
  ui_.ShowTraffic(staging_.data(), got, false);

  if (checked) {
    if (FrameChecksum(staging_.data(), got) != 0) {
      ui_.ShowStatus("Checksum failed");
      dest[0] = 0;
      // A lone zero is what an idle line or a resetting tag delivers; nothing
      // else can follow it, so waiting for silence would only cost time.
      if (!(got == 1 && staging_[0] == 0)) Resynchronise();
      return 0;
    }
    --got;  // the checksum
    if (got == 0) {
      dest[0] = 0;
      return 0;
    }
  }
  std::memcpy(dest, staging_.data(), got);
  return got;
}

void TagLink::Resynchronise() {
  // A device that never falls quiet (a babbling adapter, the wrong baud rate on
  // a streaming instrument) must not hold the window: the drain gives up after
  // a few seconds' worth of bytes at the line rates in use.
  constexpr std::size_t kMostBytesDiscarded = 16384;
  std::uint8_t discard;
  std::size_t discarded = 0;
  for (int quiet = 0; quiet < kQuietReadsToResync && discarded < kMostBytesDiscarded;) {
    const long n = port_->Read(&discard, 1);
    if (n < 0) return;
    quiet = n == 0 ? quiet + 1 : 0;
    discarded += static_cast<std::size_t>(n);
  }
}

bool TagLink::AwaitAck(std::string_view description) {
  std::string report(description);
  report += "; ";
  bool ok = false;
  if (firmware_version_ < kFramedFirmware) {
    std::uint8_t text[400];
    const std::size_t n = ReceiveReply(text, sizeof text, true, 1);
    if (n > 0) {
      ok = true;
      report.append(reinterpret_cast<const char*>(text),
                    strnlen(reinterpret_cast<const char*>(text), n));
    }
  } else {
    std::uint8_t answer = 0;
    if (ReceiveReply(&answer, 1, true, 1) == 1) {
      if (answer == kAck) {
        ok = true;
        report += "OK";
      } else if (answer == kNotApplicable) {
        ok = true;
        report += "N/A";
      }
    }
  }
  if (!ok) report += "FAILED";
  ui_.ShowStatus(report);
  return ok;
}

}  // namespace morvane
