#pragma once
// `DownloadJob`: the one flash download that may be under way.

#include <cstdint>
#include <cstdio>
#include <string>

namespace morvane {

class Form;

enum class DownloadType { kNone = 0, kDebug = 1, kBuffers = 2, kTdr = 3, kEntireFlash = 4 };

struct DownloadJob {
  DownloadType type = DownloadType::kNone;
  std::uint32_t flash_start = 0;
  std::uint32_t byte_count = 0;  // nonzero: a download is pending
  std::uint32_t bytes_done = 0;
  std::FILE* file = nullptr;
  std::string path;
  std::uint64_t start_ms = 0;
  Form* dialog = nullptr;
};

}  // namespace morvane
