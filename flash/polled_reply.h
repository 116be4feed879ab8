#pragma once
// A checked reply read a little at a time, so that the event loop runs
// between the pieces. It follows the tag link's rules for a checked reply with
// one idle read: the reply must begin, and may not pause, for longer than the
// port's read time-out; a bad checksum is reported and the line is left to go
// quiet (ten read time-outs without a byte) before the reply counts as failed.
// A reply with bytes right behind it counts as failed too: noise came in with
// it, and may have slipped past the checksum.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane {

class Clock;
class DownloadHost;
class SerialPort;
class TagLink;

class PolledReply {
 public:
  PolledReply(Clock& clock, DownloadHost& host) : clock_(clock), host_(host) {}

  // The command has just been sent over `link`; `expected` data bytes and a
  // checksum follow.
  void Begin(TagLink& link, std::size_t expected);
  // Takes what has arrived, waiting at most `wait_ms` for it. True once the
  // reply is finished (complete, cut short, failed or resynchronised).
  bool Poll(int wait_ms);

  bool finished() const { return phase_ == Phase::kFinished; }
  // Data bytes delivered; 0 on silence, a read failure or a bad checksum.
  std::size_t length() const { return length_; }
  const std::uint8_t* data() const { return bytes_.data(); }
  // The port failed (the device went away) or was closed, rather than
  // staying silent.
  bool read_failed() const { return read_failed_; }

 private:
  enum class Phase { kReceiving, kResynchronising, kFinished };
  // Reads into `into` with the port's time-out cut to `wait_ms`.
  long Read(std::uint8_t* into, std::size_t capacity, int wait_ms);
  void Conclude();
  int IdleWindowMs() const;

  Clock& clock_;
  DownloadHost& host_;
  TagLink* link_ = nullptr;
  SerialPort* port_ = nullptr;
  Phase phase_ = Phase::kFinished;
  std::vector<std::uint8_t> bytes_;
  std::size_t wanted_ = 0;
  std::size_t got_ = 0;
  std::size_t length_ = 0;
  bool read_failed_ = false;
  std::uint64_t last_byte_ms_ = 0;  // or when the wait began
  std::size_t discarded_ = 0;       // while resynchronising
};

}  // namespace morvane
