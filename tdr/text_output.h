#pragma once
// One decoded output file: created on first use, written line by line. Lines are
// put together in place, at the end of the file's pending text, so that no text
// is copied before it is written.

#include <memory>
#include <string>
#include <string_view>

#include "tdr/number_text.h"

namespace morvane::tdr {

class TextOutput {
 public:
  // Room a line may take at most.
  static constexpr std::size_t kMaxLine = 8192;

  // `buffer_size` (at least twice kMaxLine) is how much text waits before it is stored.
  explicit TextOutput(std::size_t buffer_size) : buffer_size_(buffer_size) {}
  virtual ~TextOutput() = default;
  // Creates (or empties) the output; false when that is not possible.
  bool Create();
  bool is_open() const { return open_; }
  // False when some text could not be stored.
  bool Close();

  void Write(std::string_view text);
  // A line to fill and then Commit; nothing else may be written in between.
  LineBuffer BeginLine() {
    if (capacity_ - used_ < kMaxLine) Drain();
    return LineBuffer(buffer_.get() + used_, kMaxLine);
  }
  void Commit(const LineBuffer& line) { used_ += line.size(); }

 protected:
  virtual bool Open() = 0;
  // Takes the pending text; false when it could not be stored.
  virtual bool Store(std::string_view text) = 0;
  virtual bool Finish() = 0;

 private:
  void Drain();

  const std::size_t buffer_size_;
  bool open_ = false;
  bool failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
};

// A file on disk.
class FileOutput : public TextOutput {
 public:
  explicit FileOutput(std::string path) : TextOutput(1 << 17), path_(std::move(path)) {}
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  const std::string& path() const { return path_; }

 protected:
  bool Open() override;
  bool Store(std::string_view text) override;
  bool Finish() override;

 private:
  std::string path_;
  int fd_ = -1;
};

// Text kept in memory: for tests and the fuzzer.
class StringOutput : public TextOutput {
 public:
  // `can_create` false makes Create fail, as for a folder that cannot be written.
  explicit StringOutput(bool can_create = true, bool keep_text = true)
      : TextOutput(2 * kMaxLine), can_create_(can_create), keep_text_(keep_text) {}
  ~StringOutput() override { Close(); }

  bool created() const { return created_; }
  // Complete once the output is closed.
  const std::string& text() const { return text_; }
  std::size_t size() const { return size_; }

 protected:
  bool Open() override;
  bool Store(std::string_view text) override;
  bool Finish() override { return true; }

 private:
  bool can_create_;
  bool keep_text_;
  bool created_ = false;
  std::string text_;
  std::size_t size_ = 0;
};

}  // namespace morvane::tdr
