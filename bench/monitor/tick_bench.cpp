// One monitor tick against the virtual tag on a pseudo-terminal, paced at 19200
// and 57600 baud, against the time its bytes need on the line itself.
//
//   monitor_tick_bench --benchmark_counters_tabular=true
//
// Kinds of tick: the plain snapshot; the snapshot with the accelerometer read
// of every fifth tick; the snapshot with the extra channel poll of a tag whose
// body was retrieved. Counters: line_ms is the line-rate time of the bytes
// exchanged (10 bits per byte); vs_line is the measured tick over it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "config/body_form.h"
#include "config/body_record.h"
#include "config/ptt_list.h"
#include "config/site_defaults.h"
#include "link/connection.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "monitor/monitor_host.h"
#include "monitor/monitor_tick.h"
#include "platform/headless_ui.h"
#include "platform/settings.h"
#include "sim/virtual_tag.h"

namespace {

using namespace morvane;

class QuietHost : public LinkUi, public MonitorHost {
 public:
  void ShowStatus(std::string_view) override {}
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}
  void WriteActionLog(std::string_view, std::uint16_t, std::string_view) override {}
  void FillPortCombo() override {}
  void Dispatch(int, int) override {}
};

class RealClock : public Clock {
 public:
  UtcTime NowUtc() override { return ToUtc(std::chrono::system_clock::now()); }
  std::uint64_t SteadyMs() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void SleepMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

enum TickKind { kSnapshot = 0, kWithAccelerometer = 1, kWithExtraPoll = 2 };

// Bytes on the line: "O" and its 32 + 1 bytes; a framed 0xB5 (3) and its 6 + 1;
// a framed 0xB8 (3) and its 1 + 1.
std::size_t LineBytes(TickKind kind) {
  std::size_t bytes = 1 + 33;
  if (kind == kWithAccelerometer) bytes += 3 + 7;
  if (kind == kWithExtraPoll) bytes += 3 + 2;
  return bytes;
}

void BM_MonitorTick(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const auto kind = static_cast<TickKind>(state.range(1));
  sim::VirtualTagOptions options;
  options.baud = baud;
  sim::VirtualTag tag(options);
  std::string error;
  if (!tag.Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }

  HeadlessUi ui;
  QuietHost host;
  RealClock clock;
  MemorySettings settings;
  TagLink link(host, clock);
  Connection connection(settings, host, link);
  BodyRecord body;
  PttList ptts;
  SiteDefaults defaults;
  MonitorState monitor;
  BodyForm body_form(ui.Main(), body, ptts, defaults, monitor.suspend_count);
  MonitorContext context{ui, link, connection, clock, body, body_form, host, monitor};
  connection.SetStored(tag.port_path(), baud);
  if (!connection.UserConnect()) {
    state.SkipWithError("cannot open the virtual tag");
    return;
  }
  RunMonitorTick(context);  // learns the firmware version and the body number
  if (link.FirmwareVersion() == 0) {
    state.SkipWithError("the virtual tag did not answer");
    return;
  }

  double total_ms = 0;
  for (auto _ : state) {
    monitor.accelerometer_countdown = kind == kWithAccelerometer ? 1 : 6;
    monitor.body_retrieved = kind == kWithExtraPoll;
    monitor.extra_channel = kExtraChannelPolling;
    const auto start = std::chrono::steady_clock::now();
    RunMonitorTick(context);
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ui.MainForm().Text(122) == "*** No response ***") {
      state.SkipWithError("no snapshot");
      break;
    }
  }
  const double line_ms = static_cast<double>(LineBytes(kind)) * 10.0 * 1000.0 / baud;
  state.counters["line_ms"] = line_ms;
  state.counters["vs_line"] =
      state.iterations() > 0 ? total_ms / static_cast<double>(state.iterations()) / line_ms : 0;
  state.counters["bytes"] = static_cast<double>(LineBytes(kind));
  state.SetLabel(kind == kSnapshot            ? "snapshot"
                 : kind == kWithAccelerometer ? "snapshot+accelerometer"
                                              : "snapshot+extra poll");
}

BENCHMARK(BM_MonitorTick)
    ->ArgsProduct({{19200, 57600}, {kSnapshot, kWithAccelerometer, kWithExtraPoll}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
