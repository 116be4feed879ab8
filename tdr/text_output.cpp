#include "tdr/text_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane::tdr {
namespace {
constexpr std::size_t kBufferSize = 1 << 18;
}

FileOutput::~FileOutput() {
  Close();
}

bool FileOutput::Create() {
  Close();
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  failed_ = false;
  buffer_.resize(kBufferSize);
  used_ = 0;
  return true;
}

void FileOutput::Write(std::string_view text) {
  if (fd_ < 0) return;
  if (used_ + text.size() > buffer_.size()) {
    Flush();
    if (text.size() > buffer_.size()) buffer_.resize(text.size());
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void FileOutput::Flush() {
  const char* p = buffer_.data();
  std::size_t left = used_;
  while (left > 0 && !failed_) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  used_ = 0;
}

bool FileOutput::Close() {
  if (fd_ < 0) return !failed_;
  Flush();
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  std::vector<char>().swap(buffer_);
  return !failed_;
}

bool StringOutput::Create() {
  if (!can_create_) return false;
  open_ = created_ = true;
  text_.clear();
  size_ = 0;
  return true;
}

void StringOutput::Write(std::string_view text) {
  if (!open_) return;
  size_ += text.size();
  if (keep_text_) text_.append(text);
}

bool StringOutput::Close() {
  open_ = false;
  return true;
}

}  // namespace morvane::tdr
