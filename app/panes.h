#pragma once
// The status pane (last six one-line messages, newest at the bottom) and the
// traffic pane (last eight exchanges with the tag, newest at the top). Each
// keeps its text; the caller puts it into the control.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class StatusPane {
 public:
  static constexpr std::size_t kLines = 6;
  static constexpr std::size_t kLineLength = 35;

  // Adds one line and returns the pane's whole text.
  const std::string& Add(std::string_view message);
  const std::string& Text() const { return text_; }

 private:
  std::vector<std::string> lines_;
  std::string text_;
};

class TrafficPane {
 public:
  static constexpr std::size_t kSlots = 8;

  // Records bytes sent to or received from the tag and returns the pane's text.
  const std::string& Record(const std::uint8_t* bytes, std::size_t count, bool sent);
  // Empties every slot and the received-byte count.
  const std::string& Clear();
  const std::string& Text() const { return text_; }

 private:
  struct Slot {
    std::string sent;
    std::string received;
  };
  std::array<Slot, kSlots> slots_{};
  unsigned received_count_ = 0;
  std::string text_;
};

}  // namespace morvane
