#pragma once
// One decoded output file: created on first use, written line by line.

#include <string>
#include <string_view>
#include <vector>

namespace morvane::tdr {

class TextOutput {
 public:
  virtual ~TextOutput() = default;
  // Creates (or empties) the file; false when that is not possible.
  virtual bool Create() = 0;
  virtual bool is_open() const = 0;
  virtual void Write(std::string_view text) = 0;
  // False when some text could not be stored.
  virtual bool Close() = 0;
};

// A file on disk, written through a large buffer.
class FileOutput : public TextOutput {
 public:
  explicit FileOutput(std::string path) : path_(std::move(path)) {}
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  bool Create() override;
  bool is_open() const override { return fd_ >= 0; }
  void Write(std::string_view text) override;
  bool Close() override;
  const std::string& path() const { return path_; }

 private:
  void Flush();

  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

// Text kept in memory: for tests and the fuzzer.
class StringOutput : public TextOutput {
 public:
  // `can_create` false makes Create fail, as for a folder that cannot be written.
  explicit StringOutput(bool can_create = true, bool keep_text = true)
      : can_create_(can_create), keep_text_(keep_text) {}
  bool Create() override;
  bool is_open() const override { return open_; }
  void Write(std::string_view text) override;
  bool Close() override;

  bool created() const { return created_; }
  const std::string& text() const { return text_; }
  std::size_t size() const { return size_; }

 private:
  bool can_create_;
  bool keep_text_;
  bool open_ = false;
  bool created_ = false;
  std::string text_;
  std::size_t size_ = 0;
};

}  // namespace morvane::tdr
