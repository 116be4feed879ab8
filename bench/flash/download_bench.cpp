// A whole TDR download from the virtual tag, paced at 57600 and 19200 baud,
// through the same steps the window's event loop runs.
//
//   flash_download_bench [firmware]
//
// For each rate it prints:
//   - the share of the protocol's ceiling reached: the line time the blocks
//     need at best (each block: a framed 9-byte request, then its data and
//     checksum, 10 bits a character) divided by the time the download took;
//   - the delay of the event loop: the loop calls DownloadStep and a
//     10 ms probe timer in turn; the probe's lateness is how long a user's
//     click or a repaint could have waited. The longest single step is shown
//     beside it.
// The conversion that follows a complete download runs in the last step; it
// is timed on its own (this run marks the tag as CPR so that the transfer
// figures hold the transfer only).

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "flash/download_host.h"
#include "flash/flash_downloads.h"
#include "flash/flash_query.h"
#include "link/connection.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "platform/clock.h"
#include "platform/headless_ui.h"
#include "platform/settings.h"
#include "sim/virtual_tag.h"
#include "tdr/convert.h"

namespace {

using namespace morvane;
using Steady = std::chrono::steady_clock;

class BenchHost : public DownloadHost, public LinkUi {
 public:
  explicit BenchHost(UiPort& ui) : ui_(ui) {}
  void ShowStatus(std::string_view line) override {
    if (line == "Checksum failed" || line == "Receiving noise") ++faults;
  }
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}
  void RaiseSuspendCount() override {}
  void LowerSuspendCount() override {}
  std::uint16_t BodyNumber() const override { return 4321; }
  bool Cpr() const override { return true; }
  FlashMap LastFlashMap() const override { return map; }
  FlashMap QueryFlashInfo() override {
    map = morvane::QueryFlashInfo(*link, ui_.Main(), link->FirmwareVersion(), {}).map;
    return map;
  }
  TagLink* link = nullptr;
  FlashMap map;
  int faults = 0;

 private:
  UiPort& ui_;
};

double Ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

bool Run(int baud, std::uint16_t firmware, const std::filesystem::path& dir) {
  sim::VirtualTagOptions options;
  options.baud = baud;
  options.tag.firmware_version = firmware;
  sim::VirtualTag tag(options);
  std::string error;
  if (!tag.Start(&error)) {
    std::fprintf(stderr, "virtual tag: %s\n", error.c_str());
    return false;
  }
  HeadlessUi ui;
  MemorySettings settings;
  BenchHost host(ui);
  TagLink link(host, SystemClock());
  host.link = &link;
  link.SetFirmwareVersion(firmware);
  Connection connection(settings, host, link);
  connection.SetStored(tag.port_path(), baud);
  if (!connection.UserConnect()) {
    std::fprintf(stderr, "cannot open %s\n", tag.port_path().c_str());
    return false;
  }
  FlashDownloads downloads(ui, link, connection, SystemClock(), host);
  const std::string path = (dir / ("tdr_" + std::to_string(baud) + "_compressed.dat")).string();
  ui.save_answers.push_back(path);
  downloads.RunCommand(kSaveTdrButton);
  if (!downloads.Pending()) {
    std::fprintf(stderr, "the download did not start\n");
    return false;
  }
  const std::uint32_t bytes = downloads.job().byte_count;

  // The event loop: one download step, then the probe timer when it is due.
  constexpr auto kProbePeriod = std::chrono::milliseconds(10);
  const Steady::time_point start = Steady::now();
  Steady::time_point probe_due = start + kProbePeriod;
  double worst_probe_ms = 0, worst_step_ms = 0;
  long steps = 0;
  std::vector<double> probe_delays;
  // The machine's own scheduling noise: a thread that only sleeps 10 ms at a
  // time and notes how late it wakes. Delays it sees too are not the loop's.
  std::atomic<bool> running{true};
  double reference_worst_ms = 0;
  std::thread reference([&] {
    while (running) {
      const Steady::time_point due = Steady::now() + kProbePeriod;
      std::this_thread::sleep_until(due);
      reference_worst_ms = std::max(reference_worst_ms, Ms(Steady::now() - due));
    }
  });
  for (;;) {
    const Steady::time_point before = Steady::now();
    const bool worked = downloads.DownloadStep();
    const Steady::time_point after = Steady::now();
    worst_step_ms = std::max(worst_step_ms, Ms(after - before));
    if (!worked) break;
    ++steps;
    if (after >= probe_due) {
      probe_delays.push_back(Ms(after - probe_due));
      worst_probe_ms = std::max(worst_probe_ms, probe_delays.back());
      probe_due = after + kProbePeriod;
    }
  }
  const double elapsed_ms = Ms(Steady::now() - start);
  running = false;
  reference.join();
  std::sort(probe_delays.begin(), probe_delays.end());
  const auto percentile = [&](double p) {
    return probe_delays.empty()
               ? 0.0
               : probe_delays[static_cast<std::size_t>(p * (probe_delays.size() - 1))];
  };

  // The best the line allows: per block a framed request and the reply.
  const std::size_t request = firmware >= 200 ? 9 : 7;
  double line_ms = 0;
  for (std::uint32_t done = 0; done < bytes; done += 256) {
    const std::uint32_t n = std::min<std::uint32_t>(256, bytes - done);
    line_ms += static_cast<double>(request + n + 1) * 10.0 * 1000.0 / baud;
  }
  const bool whole = std::filesystem::file_size(path) == bytes;

  const Steady::time_point convert_start = Steady::now();
  const tdr::ConversionResult converted = tdr::ConvertTdrFile(path);
  const double convert_ms = Ms(Steady::now() - convert_start);

  std::printf(
      "%5d baud: %u bytes in %.0f ms, %.0f B/s; line time at best %.0f ms: %.3f of the "
      "ceiling%s\n"
      "           event loop: worst probe delay %.1f ms (p50 %.1f, p99 %.1f, p99.9 %.1f), longest "
      "step %.1f ms, %ld steps; line faults seen: %d\n"
      "           a thread that only sleeps woke up to %.1f ms late meanwhile\n"
      "           conversion on completion (last step): %.1f ms%s\n",
      baud, bytes, elapsed_ms, bytes / (elapsed_ms / 1000.0), line_ms, line_ms / elapsed_ms,
      whole ? "" : " (FILE INCOMPLETE)", worst_probe_ms, percentile(0.5), percentile(0.99),
      percentile(0.999), worst_step_ms, steps, host.faults, reference_worst_ms, convert_ms,
      converted.ok ? "" : " (failed)");
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  const auto firmware = static_cast<std::uint16_t>(argc > 1 ? std::atoi(argv[1]) : 213);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("morvane-flash-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  bool ok = true;
  for (int baud : {57600, 19200}) ok = Run(baud, firmware, dir) && ok;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok ? 0 : 1;
}
