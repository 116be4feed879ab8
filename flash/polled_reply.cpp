#include "flash/polled_reply.h"

#include <algorithm>

#include "flash/download_host.h"
#include "link/frame_checksum.h"
#include "link/tag_link.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace morvane {
namespace {

// Silent read time-outs in a row that end the wait for a quiet line after a
// bad checksum.
constexpr int kQuietWindowsToResync = 10;
// A line that never falls quiet is given up on after this much, as the tag
// link does, and the request goes out again.
constexpr std::size_t kMostBytesDiscarded = 16384;
// How long a complete reply is watched for bytes behind it: several
// character times even at 19200 baud.
constexpr int kTrailingWaitMs = 1;

}  // namespace

void PolledReply::Begin(TagLink& link, std::size_t expected) {
  link_ = &link;
  port_ = link.Port();
  wanted_ = expected + 1;
  bytes_.assign(wanted_, 0);
  got_ = 0;
  length_ = 0;
  read_failed_ = false;
  last_byte_ms_ = clock_.SteadyMs();
  phase_ = Phase::kReceiving;
  if (!port_) {
    read_failed_ = true;
    phase_ = Phase::kFinished;
  }
}

int PolledReply::IdleWindowMs() const {
  return std::max(port_->ReadTimeoutMs(), 1);
}

long PolledReply::Read(std::uint8_t* into, std::size_t capacity, int wait_ms) {
  const int saved = port_->ReadTimeoutMs();
  port_->SetReadTimeoutMs(std::max(wait_ms, 0));
  const long n = port_->Read(into, capacity);
  port_->SetReadTimeoutMs(saved);
  return n;
}

bool PolledReply::Poll(int wait_ms) {
  // A port closed or replaced between two steps is not touched again.
  if (phase_ != Phase::kFinished && link_->Port() != port_) {
    read_failed_ = true;
    phase_ = Phase::kFinished;
  }
  if (phase_ == Phase::kReceiving) {
    const std::uint64_t idle_ends = last_byte_ms_ + static_cast<std::uint64_t>(IdleWindowMs());
    const std::uint64_t now = clock_.SteadyMs();
    const int wait = static_cast<int>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(wait_ms), idle_ends > now ? idle_ends - now : 0));
    const long n = Read(bytes_.data() + got_, wanted_ - got_, wait);
    if (n < 0) {
      read_failed_ = true;
      phase_ = Phase::kFinished;
      return true;
    }
    if (n > 0) {
      got_ += static_cast<std::size_t>(n);
      last_byte_ms_ = clock_.SteadyMs();
      if (got_ == wanted_) Conclude();
    } else if (clock_.SteadyMs() >= idle_ends) {
      Conclude();
    }
  } else if (phase_ == Phase::kResynchronising) {
    const std::uint64_t quiet_ends =
        last_byte_ms_ + static_cast<std::uint64_t>(IdleWindowMs()) * kQuietWindowsToResync;
    const std::uint64_t now = clock_.SteadyMs();
    const int wait = static_cast<int>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(wait_ms), quiet_ends > now ? quiet_ends - now : 0));
    std::uint8_t discard[256];
    const long n = Read(discard, sizeof discard, wait);
    if (n < 0) {
      read_failed_ = true;
      phase_ = Phase::kFinished;
    } else if (n > 0) {
      last_byte_ms_ = clock_.SteadyMs();
      discarded_ += static_cast<std::size_t>(n);
      if (discarded_ >= kMostBytesDiscarded) phase_ = Phase::kFinished;
    } else if (clock_.SteadyMs() >= quiet_ends) {
      phase_ = Phase::kFinished;
    }
  }
  return phase_ == Phase::kFinished;
}

void PolledReply::Conclude() {
  phase_ = Phase::kFinished;
  if (got_ == 0) return;
  host_.ShowTraffic(bytes_.data(), got_, false);
  if (FrameChecksum(bytes_.data(), got_) != 0) {
    host_.ShowStatus("Checksum failed");
    // A lone zero is what an idle line delivers; nothing follows it.
    if (!(got_ == 1 && bytes_[0] == 0)) {
      phase_ = Phase::kResynchronising;
      last_byte_ms_ = clock_.SteadyMs();
      discarded_ = 0;
    }
    return;
  }
  if (got_ == wanted_) {
    // A tag sends nothing behind its reply. Bytes there mean noise came in
    // with it, which the 8-bit checksum passes one time in 256: the reply
    // counts as failed and is asked for again.
    std::uint8_t behind[16];
    if (Read(behind, sizeof behind, kTrailingWaitMs) > 0) {
      host_.ShowStatus("Receiving noise");
      return;
    }
  }
  length_ = got_ - 1;
}

}  // namespace morvane
