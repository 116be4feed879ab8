/*
 * Collects text in memory and hands it to a subclass in large pieces. Create opens the output and
 * allocates the buffer. Write and BeginLine/Commit fill the buffer, and Drain passes it to Store
 * when room runs short. Close stores what is left, calls Finish and frees the buffer.
 */
#include "tdr/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane::tdr {
bool TextOutput::Create() {
  Close();
  if (!Open()) return false;
  open_ = true;
  failed_ = false;
  if (!buffer_) {
    buffer_ = std::make_unique<char[]>(buffer_size_);
    capacity_ = buffer_size_;
  }
  used_ = 0;
  return true;
}

void TextOutput::Drain() {
  // After one failed Store the flag stays set until the next Create; later text is dropped, though
  // used_ is still reset.
  if (used_ > 0 && !failed_ && !Store({buffer_.get(), used_})) failed_ = true;
  used_ = 0;
}

void TextOutput::Write(std::string_view text) {
  if (!open_) return;
  while (!text.empty()) {
    if (used_ == capacity_) Drain();
    const std::size_t n = std::min(text.size(), capacity_ - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

bool TextOutput::Close() {
  if (!open_) return !failed_;
  Drain();
  if (!Finish()) failed_ = true;
  open_ = false;
  buffer_.reset();
  capacity_ = 0;
  return !failed_;
}

FileOutput::~FileOutput() {
  Close();
}

bool FileOutput::Open() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool FileOutput::Store(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A short write loops on the remainder; a return of 0 counts as failure, so the loop cannot
    // spin forever.
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool FileOutput::Finish() {
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

bool StringOutput::Open() {
  if (!can_create_) return false;
  created_ = true;
  text_.clear();
  size_ = 0;
  return true;
}

bool StringOutput::Store(std::string_view text) {
  size_ += text.size();
  if (keep_text_) text_.append(text);
  return true;
}

}  // namespace morvane::tdr
