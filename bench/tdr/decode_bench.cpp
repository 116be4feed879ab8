// Decodes a generated deployment stream (64 MB unless told otherwise) and copies
// the text files it produced, and prints both times, their ratio and the
// decoder's peak resident memory. The decoder runs in a child process so that
// its peak is its own, not the generator's or the copy's.
//
//   tdr_decode_bench [--size MB] [--seed N] [--dir FOLDER] [--runs N] [--keep]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tdr/convert.h"
#include "tdr/sample_deployment.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Wall seconds on the steady clock since the given point.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The generator hands its chunks to the callback, which appends them. Success is judged only by
// fclose.
bool WriteStream(const std::string& path, std::size_t bytes, std::uint32_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  morvane::tdr::WriteSampleDeployment(bytes, seed, [file](const std::uint8_t* data, std::size_t n) {
    std::fwrite(data, 1, n, file);
  });
  return std::fclose(file) == 0;
}

// Copies a file through a buffer the size the decoder's output files use.
std::uint64_t CopyFile(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // 1 << 18 is 262144 bytes.
  std::vector<char> buffer(1 << 18);
  std::uint64_t total = 0;
  ssize_t n;
  // Stops at end of file, on a read error, or at once if either open failed, in which case it
  // returns 0.
  while (in >= 0 && out >= 0 && (n = ::read(in, buffer.data(), buffer.size())) > 0) {
    // A short write ends the copy, and that chunk is not counted.
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) break;
    total += static_cast<std::uint64_t>(n);
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return total;
}

// seconds includes the fork and the wait. peak_kib comes from ru_maxrss, and ok means the child
// exited with 0.
struct DecodeRun {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// The child converts and leaves through _exit with 0 or 1. wait4 gives the parent that child's own
// resource usage, apart from its own.
DecodeRun DecodeInChild(const std::string& input) {
  DecodeRun run;
  const auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    auto result = morvane::tdr::ConvertTdrFile(input);
    _exit(result.ok ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  // If the fork or the wait fails, run comes back with ok false, and main reports that decoding
  // failed.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = Seconds(start);
  run.peak_kib = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

// Parses flags, generates the stream, then decodes and copies the outputs in turn, runs times, and
// prints the best of each.
int main(int argc, char** argv) {
  std::size_t megabytes = 64;
  std::uint32_t seed = 1;
  int runs = 5;
  bool keep = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A flag that needs a value matches only when one follows it; otherwise the usage line is
    // printed and the exit code is 2.
    if (arg == "--size" && i + 1 < argc)
      megabytes = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--seed" && i + 1 < argc)
      seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (arg == "--keep")
      keep = true;
    else {
      std::fprintf(stderr, "usage: %s [--size MB] [--seed N] [--dir FOLDER] [--runs N] [--keep]\n",
                   argv[0]);
      return 2;
    }
  }
  // Without --dir, mkdtemp replaces the XXXXXX to make a new, unique folder.
  if (dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "morvane-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    dir = pattern;
  }
  fs::create_directories(dir);
  const std::string input = (fs::path(dir) / "bench_compressed.dat").string();
  // Megabytes times 2^20: 64 gives 67108864 bytes.
  if (!WriteStream(input, megabytes << 20, seed)) {
    std::fprintf(stderr, "cannot write %s\n", input.c_str());
    return 1;
  }
  const morvane::tdr::ConversionPaths paths = morvane::tdr::OutputPathsFor(input);
  const std::string outputs[] = {paths.tdr, paths.ctd, paths.gps, paths.accel};

  // Decoding and copying take turns, so that both meet the same load on the
  // machine; the best of each counts.
  DecodeRun best;
  double best_copy = 0;
  std::uint64_t output_bytes = 0;
  for (int r = 0; r < runs; ++r) {
    DecodeRun run = DecodeInChild(input);
    if (!run.ok) {
      std::fprintf(stderr, "decoding failed\n");
      return 1;
    }
    // The first round sets the starting time. Time keeps the minimum over rounds, while peak
    // memory keeps the maximum.
    if (r == 0 || run.seconds < best.seconds) best.seconds = run.seconds;
    best.peak_kib = std::max(best.peak_kib, run.peak_kib);

    // Reset each round, so the size printed is the last round's.
    output_bytes = 0;
    const auto start = Clock::now();
    for (const std::string& file : outputs) {
      // Output files that the decoder did not write are skipped.
      if (fs::exists(file)) output_bytes += CopyFile(file, file + ".copy");
    }
    const double seconds = Seconds(start);
    if (r == 0 || seconds < best_copy) best_copy = seconds;
    // Removing the copies means the next round writes new files again.
    for (const std::string& file : outputs) fs::remove(file + ".copy");
  }

  std::printf("input            %zu MB generated stream (seed %u) in %s\n", megabytes, seed,
              dir.c_str());
  std::printf("output           %.1f MB in 4 text files\n", output_bytes / 1048576.0);
  std::printf("decode           %.3f s (best of %d)\n", best.seconds, runs);
  std::printf("copy outputs     %.3f s (best of %d)\n", best_copy, runs);
  // For example, a 1.2 s decode and a 0.4 s copy give 3.00.
  std::printf("ratio            %.2f (decode / copy; target at most 3)\n",
              best.seconds / best_copy);
  // A peak of 30720 KiB prints as 30.0 MB.
  std::printf("decoder peak RSS %.1f MB (target under 32 MB)\n", best.peak_kib / 1024.0);
  // Deletes the whole folder, including one given with --dir.
  if (!keep) fs::remove_all(dir);
  return 0;
}
