#pragma once
// A tag with a GPS and a CTD played by the test on a pseudo-terminal: the test
// sets what each command is answered with and reads back what was sent.

#include <mutex>
#include <string>

#include "tests/monitor/scripted_tag.h"

namespace morvane::testing {

class ScriptedInstruments {
 public:
  ScriptedInstruments() : tag_([this](const Bytes& request) { return Answer(request); }) {}

  const std::string& device() const { return tag_.device(); }
  ScriptedTag& tag() { return tag_; }

  // Answers; an empty answer is silence.
  void Set(std::uint8_t command, Bytes answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[command] = std::move(answer);
  }
  // The answer given once, before the standing one.
  void SetOnce(std::uint8_t command, Bytes answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    once_[command] = std::move(answer);
  }

  // Commands received, in order (first byte of each request).
  std::vector<std::uint8_t> Commands() {
    std::vector<std::uint8_t> commands;
    for (const Bytes& r : tag_.Requests())
      if (!r.empty()) commands.push_back(r[0]);
    return commands;
  }
  std::vector<Bytes> Requests() { return tag_.Requests(); }
  int Count(std::uint8_t command) { return tag_.Count(command); }
  void Clear() { tag_.ClearRequests(); }

 private:
  Bytes Answer(const Bytes& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = once_.find(request[0]); it != once_.end()) {
      Bytes answer = std::move(it->second);
      once_.erase(it);
      return answer;
    }
    auto it = answers_.find(request[0]);
    return it == answers_.end() ? Bytes{} : it->second;
  }

  std::mutex mutex_;
  std::map<std::uint8_t, Bytes> answers_;
  std::map<std::uint8_t, Bytes> once_;
  ScriptedTag tag_;  // last: its thread stops before the answers go
};

// The 144-byte result of a snapshot, with its clock and figures set and no
// satellite records.
inline Bytes GpsResultBytes(unsigned satellites) {
  Bytes r(144, 0);
  r[1] = 35;  // 01:20:35 on 13 December 2026
  r[2] = 20;
  r[3] = 1;
  r[4] = 13;
  r[5] = 12;
  r[6] = 14;
  r[12] = 24;  // temperature
  r[13] = 17;  // fOffset
  r[14] = static_cast<std::uint8_t>(satellites);
  r[15] = 3;
  r[136] = 0x04, r[137] = 0xB0;  // max 1200
  r[138] = 0x01, r[139] = 0x2C;  // noise floor 300
  r[140] = 0x01, r[141] = 0xC4;  // 452: 45.2
  return r;
}

// 0xE5 and the result after it, each with its checksum.
inline Bytes GpsReadyAnswer(const Bytes& result) {
  Bytes answer = Checked({0xE5});
  const Bytes body = Checked(result);
  answer.insert(answer.end(), body.begin(), body.end());
  return answer;
}

}  // namespace morvane::testing
