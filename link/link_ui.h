#pragma once
// What the tag link reports to the user: the status pane, the traffic pane and
// the port status line. The application implements it over its panes.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane {

class LinkUi {
 public:
  virtual ~LinkUi() = default;
  virtual void ShowStatus(std::string_view line) = 0;
  // count 0 clears the traffic pane.
  virtual void ShowTraffic(const std::uint8_t* bytes, std::size_t count, bool sent) = 0;
  virtual void SetPortStatus(std::string_view text) = 0;
};

}  // namespace morvane
