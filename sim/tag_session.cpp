/*
 * Turns the byte stream from the program into tag commands and module command lines, and gathers
 * the replies. Receive appends bytes and records when the last one arrived. Process then works
 * through the head of the buffer: Consume logs and removes each piece it handles, and the model's
 * or the module's answers are appended to the output. Process stops when it needs more bytes or
 * more time to pass. NextDeadlineMs tells the caller when to call Process again with no new input,
 * so that partial frames, the raw snapshot wait and command mode can time out. A module reboot
 * after a rate change leaves the new rate for TakeBaudChange to hand out once.
 */
#include "sim/tag_session.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "link/frame_checksum.h"

namespace morvane::sim {
namespace {

constexpr std::uint8_t kRawSnapshot = 0x4F;
constexpr std::uint8_t kEchoOffset = 0x42;
// The module leaves command mode on its own after this long without a line.
constexpr double kCommandModeTimeoutMs = 60000;

// Shows at most the first 16 bytes, each as two hex digits and a space; longer input adds the
// total, so 20 bytes give 16 pairs and then "... (20 bytes) ".
std::string Hex(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  // Four chars hold two hex digits, the space and snprintf's terminating null.
  char two[4];
  const std::size_t shown = std::min<std::size_t>(length, 16);
  for (std::size_t i = 0; i < shown; ++i) {
    std::snprintf(two, sizeof two, "%02X ", bytes[i]);
    text += two;
  }
  if (length > shown) text += "... (" + std::to_string(length) + " bytes) ";
  return text;
}

// The reply bytes of a C string, without its terminating null.
Bytes Text(const char* text) {
  return Bytes(text, text + std::char_traits<char>::length(text));
}

}  // namespace

void TagSession::Receive(const std::uint8_t* bytes, std::size_t length, double now_ms) {
  input_.insert(input_.end(), bytes, bytes + length);
  last_input_ms_ = now_ms;
}

double TagSession::NextDeadlineMs() const {
  // With nothing buffered, no timeout is pending, and -1 tells the caller to wait only for input.
  if (input_.empty()) return -1;
  if (command_mode_) return last_input_ms_ + kCommandModeTimeoutMs;
  // On framed firmware a lone snapshot byte may be the start of a framed command or the whole raw
  // request. It is decided after the 20 ms raw-snapshot wait instead of the 500 ms frame timeout.
  const bool lone_snapshot_request =
      input_.size() == 1 && input_[0] == kRawSnapshot && model_.firmware_version() >= 200;
  return last_input_ms_ + (lone_snapshot_request ? kRawSnapshotWaitMs : kFrameTimeoutMs);
}

int TagSession::TakeBaudChange() {
  return std::exchange(baud_change_, 0);
}

void TagSession::Consume(std::size_t count, const std::string& note) {
  // The bytes are logged before they are erased; count must not exceed the buffered size.
  if (log) log("rx " + Hex(input_.data(), count) + "-> " + note);
  input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(count));
}

// The module's answer to a step that was told to fail: "ERR", or nothing.
Bytes TagSession::Rn42Failure() const {
  return model_.config().rn42_fail_silent ? Bytes{} : Text("ERR\r\n");
}

Bytes TagSession::Rn42Line(const std::string& line) {
  // Selects the step that answers with a failure: 1 entering command mode, 2 setting the rate, 3
  // rebooting.
  const int failing = model_.config().rn42_fail_step;
  if (line == "---") {
    command_mode_ = false;
    return Text("END\r\n");
  }
  // rfind at position 0 is a prefix test.
  if (line.rfind("R,1", 0) == 0) {
    if (failing == 3) return Rn42Failure();
    command_mode_ = false;
    // The rate chosen by "SU," takes effect only here. Clearing pending_baud_ means a later reboot
    // without a new "SU," yields 0, which TakeBaudChange treats as no change.
    baud_change_ = std::exchange(pending_baud_, 0);
    return Text("Reboot!\r\n");
  }
  if (line.rfind("SU,", 0) == 0) {
    if (failing == 2) return Rn42Failure();
    static const struct {
      const char* code;
      int baud;
    } kRates[] = {{"96", 9600}, {"19", 19200}, {"38", 38400}, {"57", 57600}, {"11", 115200}};
    for (const auto& rate : kRates) {
      if (line.substr(3) == rate.code) {
        pending_baud_ = rate.baud;
        return Text("AOK\r\n");
      }
    }
    return Text("ERR\r\n");
  }
  // Any other line answers "?" and stays in command mode.
  return Text("?\r\n");
}

Bytes TagSession::Process(double now_ms) {
  Bytes out;
  const auto append = [&out](const Bytes& reply) {
    out.insert(out.end(), reply.begin(), reply.end());
  };
  // From firmware 200 a frame is the code, the payload, an echo byte (code plus kEchoOffset) and
  // one more byte. The checksum over the whole frame must come to zero.
  const bool framed = model_.firmware_version() >= 200;

  while (!input_.empty()) {
    // Every timeout counts from the last byte received, not from the start of the frame.
    const double quiet_ms = now_ms - last_input_ms_;
    if (command_mode_) {
      const auto end = std::find_if(input_.begin(), input_.end(),
                                    [](std::uint8_t b) { return b == '\n' || b == '\r'; });
      // Without a line end, Process waits. After 60 s of quiet it drops the partial line and
      // leaves command mode.
      if (end == input_.end()) {
        if (quiet_ms >= kCommandModeTimeoutMs) {
          command_mode_ = false;
          Consume(input_.size(), "module command mode timed out");
        }
        break;
      }
      const std::string line(input_.begin(), end);
      // The length covers the line and one terminator, so a CR LF pair leaves the LF to be
      // consumed next pass as an empty line, with no answer.
      const std::size_t length = static_cast<std::size_t>(end - input_.begin()) + 1;
      if (line.empty()) {
        Consume(length, "module: empty line");
        continue;
      }
      append(Rn42Line(line));
      Consume(length, "module command \"" + line + "\"");
      continue;
    }

    const std::uint8_t code = input_[0];
    // Only with the module in front: three or more '$' enter command mode, and exactly three are
    // consumed, so any further '$' are parsed next.
    if (rn42_ && code == '$') {
      const auto dollars = static_cast<std::size_t>(
          std::find_if(input_.begin(), input_.end(), [](std::uint8_t b) { return b != '$'; }) -
          input_.begin());
      if (dollars >= 3) {
        if (model_.config().rn42_fail_step == 1) {
          append(Rn42Failure());
          Consume(3, "module command mode refused");
          continue;
        }
        command_mode_ = true;
        append(Text("CMD\r\n"));
        Consume(3, "module command mode");
        continue;
      }
      // While the buffer holds only '$' and the line is recent, Process waits, since more may
      // complete "$$$". Fewer than three followed by another byte, or gone stale, are dropped
      // unanswered.
      if (dollars == input_.size() && quiet_ms < kFrameTimeoutMs) break;
      Consume(dollars, "stray '$' (no answer)");
      continue;
    }

    const TagCommand* command = model_.Find(code);
    if (command == nullptr) {
      // Without its length the rest of the burst cannot be parsed; drop it.
      Consume(input_.size(), "unknown command (no answer)");
      break;
    }
    // Without its echo as the next byte, the snapshot code is the raw request, answered with no
    // payload and consuming one byte. A lone byte inside the 20 ms wait falls through and waits as
    // a short frame.
    if (framed && code == kRawSnapshot &&
        (input_.size() == 1 ? quiet_ms >= kRawSnapshotWaitMs
                            : input_[1] != static_cast<std::uint8_t>(kRawSnapshot + kEchoOffset))) {
      append(model_.Run(*command, nullptr));
      Consume(1, "raw snapshot");
      continue;
    }
    const std::size_t payload = model_.PayloadLength(*command);
    const std::size_t need = 1 + payload + (framed ? 2 : 0);
    // A short frame waits for more bytes; after 500 ms of quiet the partial frame is dropped
    // unanswered.
    if (input_.size() < need) {
      if (quiet_ms >= kFrameTimeoutMs) Consume(input_.size(), "incomplete frame (no answer)");
      break;
    }
    // Echo and checksum failures consume the whole frame, so the bytes after it are parsed as a
    // new command.
    if (framed && input_[1 + payload] != static_cast<std::uint8_t>(code + kEchoOffset)) {
      Consume(need, std::string(command->name) + ": wrong echo (no answer)");
      continue;
    }
    if (framed && FrameChecksum(input_.data(), need) != 0) {
      Consume(need, std::string(command->name) + ": wrong checksum (no answer)");
      continue;
    }
    // The payload points into input_, which stays valid until the Consume below erases it.
    const Bytes reply = model_.Run(*command, input_.data() + 1);
    append(reply);
    Consume(need,
            std::string(command->name) + " (" + std::to_string(reply.size()) + " bytes back)");
  }
  return out;
}

}  // namespace morvane::sim
