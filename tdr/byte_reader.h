#pragma once
// The decoder's view of its input: one byte at a time, with a position counter
// and a progress call at every 1024th byte. Reads past the end fail and raise
// the end flag; a failed read never advances the position.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace morvane::tdr {

// Where the bytes come from: a file read in large chunks, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Points `data` at the next bytes and returns how many there are; 0 at the end.
  virtual std::size_t Next(const std::uint8_t*& data) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Next(const std::uint8_t*& data) override;

 private:
  std::span<const std::uint8_t> bytes_;
  bool given_ = false;
};

// Reads a file through a fixed buffer, so memory stays flat whatever its size.
class FileSource : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  // False when the file cannot be opened for reading (a directory counts as such).
  bool Open(const std::string& path);
  std::size_t Next(const std::uint8_t*& data) override;

 private:
  int fd_ = -1;
  std::uint8_t buffer_[1 << 16];
};

class ByteReader {
 public:
  explicit ByteReader(ByteSource& source) : source_(source) {}

  void set_progress(std::function<void(std::uint64_t position)> progress) {
    progress_ = std::move(progress);
  }

  bool ReadByte(std::uint8_t& b) {
    if (next_ == limit_ && !Refill()) {
      end_ = true;
      return false;
    }
    b = *next_++;
    ++position_;
    if ((position_ & 1023u) == 0) ReportProgress();
    return true;
  }

  bool ReadBytes(std::uint8_t* destination, std::size_t count);

  std::uint64_t position() const { return position_; }
  bool end() const { return end_; }
  // True once a read found no more input (as opposed to an END_OF_DATA code).
  bool ran_out() const { return exhausted_ && !stopped_; }
  void set_end() { end_ = true; }
  // Makes every further read fail, so that all open blocks unwind at once.
  void Stop() {
    end_ = exhausted_ = stopped_ = true;
    next_ = limit_;
  }

 private:
  bool Refill();
  void ReportProgress() {
    if (progress_) progress_(position_);
  }

  ByteSource& source_;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* limit_ = nullptr;
  std::uint64_t position_ = 0;
  bool end_ = false;
  bool exhausted_ = false;
  bool stopped_ = false;
  std::function<void(std::uint64_t)> progress_;
};

}  // namespace morvane::tdr
