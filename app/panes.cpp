#include "app/panes.h"

#include <cstdio>

namespace morvane {

const std::string& StatusPane::Add(std::string_view message) {
  // Line feeds are dropped but still count towards the characters looked at,
  // so a message is cut, never wrapped.
  std::string line;
  for (std::size_t i = 0; i < message.size() && i < kLineLength; ++i)
    if (message[i] != '\n') line += message[i];
  line += '\n';

  if (lines_.size() >= kLines) lines_.erase(lines_.begin());
  lines_.push_back(std::move(line));

  text_.clear();
  for (const auto& l : lines_) text_ += l;
  return text_;
}

const std::string& TrafficPane::Record(const std::uint8_t* bytes, std::size_t count, bool sent) {
  if (count == 0) return Clear();

  std::string brief;
  char hex[3];
  for (std::size_t i = 0; i < count && i < 4; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    brief += hex;
  }
  if (count > 4) brief += "...";

  if (sent) {
    char total[16];
    std::snprintf(total, sizeof total, " [%u]", received_count_);
    slots_[0].received += total;
    for (std::size_t i = kSlots - 1; i > 0; --i) slots_[i] = std::move(slots_[i - 1]);
    slots_[0] = Slot{brief, {}};
    received_count_ = 0;
  } else {
    // Later chunks of the same reply only add to the count.
    if (received_count_ == 0) slots_[0].received = brief;
    received_count_ += static_cast<unsigned>(count);
  }

  text_.clear();
  for (const auto& slot : slots_) text_ += slot.sent + ": " + slot.received + "\n";
  return text_;
}

const std::string& TrafficPane::Clear() {
  slots_ = {};
  received_count_ = 0;
  text_.clear();
  return text_;
}

}  // namespace morvane
