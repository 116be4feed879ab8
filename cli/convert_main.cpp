// morvane-convert: decodes downloaded compressed TDR files into text files, and
// makes sample streams.

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_files.h"
#include "tdr/convert.h"
#include "tdr/sample_deployment.h"

namespace {

// The help text. Its exit-status line matches what main returns: 0, 1 for a failed file, 2 for
// usage.
constexpr char kUsage[] =
    "Usage: morvane-convert [OPTION]... FILE...\n"
    "       morvane-convert --make-sample FILE --size BYTES [--seed N]\n"
    "\n"
    "Converts compressed TDR files downloaded from a tag into tab-separated text\n"
    "files beside each FILE: NAME_tdr.txt (depth), NAME_ctd.txt (CTD profiles),\n"
    "NAME_gps.txt (GPS records) and NAME_accel.txt (accelerometer), each written\n"
    "only when the file holds such data. NAME is FILE without \"_compressed.dat\"\n"
    "or its extension.\n"
    "\n"
    "Options:\n"
    "  -o, --out-dir DIR    write the text files into DIR instead\n"
    "  -w, --warnings       print the decoder's warnings about odd stream contents\n"
    "  -q, --quiet          no progress bar\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Making a sample stream (a generated multi-day deployment):\n"
    "      --make-sample FILE  write the stream to FILE\n"
    "      --size BYTES        its size; a k, M or G suffix multiplies by 1024\n"
    "      --seed N            the seed (default 1); the same seed, the same file\n"
    "\n"
    "Exit status: 0 when every file converted completely, 1 when a file failed,\n"
    "was empty, held no TDR data or ended before its END_OF_DATA code, 2 on a\n"
    "usage error.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "morvane-convert: %s\nTry 'morvane-convert --help' for more information.\n",
               message.c_str());
  return 2;
}

// Reads digits with an optional k/K, M or G suffix that multiplies by 1024 per step. Example: "4k"
// gives 4 << 10 = 4096, and "3M" gives 3145728. "12x" and "k" are refused.
bool ParseSize(const std::string& text, std::uint64_t& bytes) {
  // Requiring a leading digit refuses the spaces and signs that strtoull would accept.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // errno is ERANGE when the digits alone exceed an unsigned long long.
  if (errno != 0 || end == nullptr) return false;
  // Whatever follows the digits must be exactly one known suffix or nothing.
  const std::string_view suffix(end);
  unsigned shift = 0;
  if (suffix == "k" || suffix == "K") {
    shift = 10;
  } else if (suffix == "M") {
    shift = 20;
  } else if (suffix == "G") {
    shift = 30;
  } else if (!suffix.empty()) {
    return false;
  }
  // The value must fit in the bits left after the shift. For G, ~0ull >> 30 is 2^34-1, so
  // "17179869184G" (2^34) is refused.
  if (value > (~0ull >> shift)) return false;
  bytes = value << shift;
  return true;
}

int MakeSample(const std::string& path, std::uint64_t size, std::uint32_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "morvane-convert: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  bool written = true;
  // Each generated chunk goes straight to the file. After a short write, later chunks are skipped
  // but generation still runs to the end.
  const std::size_t data = morvane::tdr::WriteSampleDeployment(
      static_cast<std::size_t>(size), seed, [&](const std::uint8_t* data, std::size_t n) {
        if (written && std::fwrite(data, 1, n, file) != n) written = false;
      });
  // A failed close counts as a failed write too.
  if (std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "morvane-convert: cannot write %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // `data` is the count the generator returned, which is printed as the recorded-data part of the
  // stream.
  std::printf("%s: sample deployment of %llu bytes, %zu of them recorded data (seed %u)\n",
              path.c_str(), static_cast<unsigned long long>(size), data, seed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string out_dir, sample_path;
  std::uint64_t sample_size = 0;
  bool have_size = false, warnings = false, quiet = false, only_files = false;
  std::uint32_t seed = 1;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next word as the option's value, even one starting with '-'. It returns false when
    // no word is left, and `name` is unused.
    auto value = [&](const char* name, std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      (void)name;
      return true;
    };
    // Empty words, a lone "-" and everything after "--" are files.
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-w" || arg == "--warnings") {
      warnings = true;
    } else if (arg == "-q" || arg == "--quiet") {
      quiet = true;
    } else if (arg == "-o" || arg == "--out-dir") {
      if (!value("--out-dir", out_dir)) return UsageError("option '" + arg + "' needs a folder");
    } else if (arg.rfind("--out-dir=", 0) == 0) {
      out_dir = arg.substr(10);
    } else if (arg == "--make-sample") {
      if (!value("--make-sample", sample_path)) return UsageError("--make-sample needs a file");
    } else if (arg == "--size") {
      std::string text;
      if (!value("--size", text) || !ParseSize(text, sample_size)) {
        return UsageError("--size needs a number of bytes");
      }
      have_size = true;
    } else if (arg == "--seed") {
      std::string text;
      std::uint64_t n = 0;
      // The seed reuses ParseSize, so "1k" gives seed 1024. The check then keeps it within 32
      // bits.
      if (!value("--seed", text) || !ParseSize(text, n) || n > 0xFFFFFFFFu) {
        return UsageError("--seed needs a number from 0 to 4294967295");
      }
      seed = static_cast<std::uint32_t>(n);
    } else {
      return UsageError("unknown option '" + arg + "'");
    }
  }

  // Modes are settled only after all words are read, so option order does not matter. -o, -w and
  // -q are accepted but unused when making a sample.
  if (!sample_path.empty()) {
    if (!have_size) return UsageError("--make-sample needs --size BYTES");
    if (!files.empty()) return UsageError("--make-sample takes no other files");
    return MakeSample(sample_path, sample_size, seed);
  }
  // --size without --make-sample is a usage error.
  if (have_size) return UsageError("--size is for --make-sample");
  if (files.empty()) return UsageError("no file to convert");
  // The output folder is checked once, up front. A missing one is status 1, not a usage error, and
  // nothing is converted.
  if (!out_dir.empty()) {
    struct stat info {};
    if (::stat(out_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      std::fprintf(stderr, "morvane-convert: output folder %s does not exist\n", out_dir.c_str());
      return 1;
    }
  }

  int failed = 0;
  for (const std::string& file : files) {
    if (!morvane::ConvertTdrFileAndReport(file, out_dir, warnings, quiet)) ++failed;
    // Each file's report is flushed before the next file's bar starts on standard error.
    std::fflush(stdout);
  }
  // The tally appears only when more than one file was given.
  if (files.size() > 1 && failed > 0) {
    std::printf("%d of %zu files failed\n", failed, files.size());
  }
  // One failed file makes the whole run exit 1, while the other files are still converted.
  return failed == 0 ? 0 : 1;
}
