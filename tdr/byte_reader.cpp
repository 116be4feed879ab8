#include "tdr/byte_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morvane::tdr {

std::size_t MemorySource::Next(const std::uint8_t*& data) {
  if (given_) return 0;
  given_ = true;
  data = bytes_.data();
  return bytes_.size();
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileSource::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  // Reading a directory fails only at the first read on Linux; refuse it here so
  // the caller can say the file cannot be opened.
  if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

std::size_t FileSource::Next(const std::uint8_t*& data) {
  if (fd_ < 0) return 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // a read error ends the input like the end of the file
    data = buffer_;
    return static_cast<std::size_t>(n);
  }
}

bool ByteReader::Refill() {
  if (exhausted_) return false;
  const std::uint8_t* data = nullptr;
  std::size_t n = source_.Next(data);
  if (n == 0) {
    exhausted_ = true;
    return false;
  }
  next_ = data;
  limit_ = data + n;
  return true;
}

bool ByteReader::ReadBytes(std::uint8_t* destination, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (next_ == limit_ && !Refill()) {
      end_ = true;
      return false;
    }
    destination[i] = *next_++;
  }
  std::uint64_t before = position_;
  position_ += count;
  // Only a read that lands on a multiple of 1024 reports, as in the single-byte case.
  if (count > 0 && (position_ & 1023u) == 0 && position_ != before) ReportProgress();
  return true;
}

}  // namespace morvane::tdr
