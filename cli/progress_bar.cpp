/*
 * Draws a 30-character bar with its percentage and label on one terminal line, rewriting that line
 * in place after each carriage return. Finish erases the line, and the destructor calls Finish so
 * the last frame is not left on screen.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

namespace morvane {

ProgressBar::ProgressBar(std::FILE* stream, std::string label, std::uint64_t total)
    : stream_(stream),
      label_(std::move(label)),
      total_(total),
      enabled_(total > 0 && ::isatty(::fileno(stream)) == 1) {}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Update(std::uint64_t done) {
  if (!enabled_) return;
  // Example: with total 200 and done 50 the bar shows 25%, which is 7 '#' then 23 '.'; any done
  // past total shows 100%.
  const int percent = static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
  if (percent == shown_) return;
  shown_ = percent;
  constexpr int kWidth = 30;
  std::string bar(static_cast<std::size_t>(percent * kWidth / 100), '#');
  bar.resize(kWidth, '.');
  std::fprintf(stream_, "\r[%s] %3d%% %s", bar.c_str(), percent, label_.c_str());
  std::fflush(stream_);
}

void ProgressBar::Finish() {
  if (!enabled_ || shown_ < 0) return;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  shown_ = -1;
}

}  // namespace morvane
