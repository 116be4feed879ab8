#pragma once
// A one-line progress bar on a terminal, redrawn only when its percentage moves.

#include <cstdint>
#include <cstdio>
#include <string>

namespace morvane {

class ProgressBar {
 public:
  // Draws nothing unless `stream` is a terminal.
  ProgressBar(std::FILE* stream, std::string label, std::uint64_t total);
  ~ProgressBar();
  void Update(std::uint64_t done);
  // Clears the bar's line so that the next text starts clean.
  void Finish();

 private:
  std::FILE* stream_;
  std::string label_;
  std::uint64_t total_;
  bool enabled_;
  int shown_ = -1;
};

}  // namespace morvane
