#pragma once
// The byte stream from the program, cut into what the tag acts on: bare or
// framed commands (by firmware version), the raw snapshot request, and the
// Bluetooth module's own command mode in front of the tag. Bad frames and
// unknown commands get no answer, as on a real tag.

#include <cstdint>
#include <functional>
#include <string>

#include "sim/tag_model.h"

namespace morvane::sim {

class TagSession {
 public:
  // A partial frame is given up after this long without a byte.
  static constexpr double kFrameTimeoutMs = 500;
  // From firmware 200 a lone "O" is the raw snapshot request once this long
  // passes without the echo byte of a framed one.
  static constexpr double kRawSnapshotWaitMs = 20;

  TagSession(TagModel& model, bool rn42) : model_(model), rn42_(rn42) {}

  // Bytes that arrived from the program at `now_ms` (any steady time scale).
  void Receive(const std::uint8_t* bytes, std::size_t length, double now_ms);
  // Acts on what has arrived; returns what goes back on the line.
  Bytes Process(double now_ms);
  // When Process has something to decide without new input; negative for never.
  double NextDeadlineMs() const;

  // The module's serial rate after a reboot that changed it, once; 0 otherwise.
  int TakeBaudChange();

  // One line per command or frame seen, for the log.
  std::function<void(const std::string&)> log;

 private:
  Bytes Rn42Line(const std::string& line);
  Bytes Rn42Failure() const;
  void Consume(std::size_t count, const std::string& note);

  TagModel& model_;
  bool rn42_;
  bool command_mode_ = false;
  int pending_baud_ = 0;
  int baud_change_ = 0;
  Bytes input_;
  double last_input_ms_ = 0;
};

}  // namespace morvane::sim
