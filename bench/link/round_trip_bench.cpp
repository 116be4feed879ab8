// One command and its reply over a pseudo-terminal to the virtual tag, paced at
// 19200 and 57600 baud, against the time the bytes need on the line itself.
//
//   link_round_trip_bench --benchmark_counters_tabular=true
//
// Counters: line_ms is the line-rate time of the bytes exchanged (10 bits per
// byte); vs_line is the measured round trip divided by it (1.0 = no overhead).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "link/link_ui.h"
#include "link/tag_link.h"
#include "sim/virtual_tag.h"

namespace {

using namespace morvane;

// Throws away every status, traffic and port message, so the timed loop pays nothing for display.
class QuietUi : public LinkUi {
 public:
  void ShowStatus(std::string_view) override {}
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}
};

// Gives TagLink a real steady clock and real sleeps. NowUtc returns a default time, because a
// round trip never needs the wall clock.
class RealClock : public Clock {
 public:
  UtcTime NowUtc() override { return {}; }
  std::uint64_t SteadyMs() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void SleepMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// One command and the number of reply bytes it brings back.
struct Exchange {
  const char* name;
  std::uint8_t command;
  std::vector<std::uint8_t> payload;
  std::size_t reply;  // data bytes, checksum not counted
  bool raw;           // written as it is, unframed
};

// Picked by the second benchmark argument, 0 to 2.
const Exchange kExchanges[] = {
    {"snapshot O", 'O', {}, 32, true},
    {"version 0x56", 0x56, {}, 128, false},
    {"flash block 0xF3", 0xF3, {0x00, 0x00, 0x10, 0x00, 0x01, 0x00}, 256, false},
};

// Starts a virtual tag at range(0) baud, opens its port, and times one send plus one ReceiveReply
// per iteration.
void BM_RoundTrip(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const Exchange& exchange = kExchanges[state.range(1)];
  sim::VirtualTagOptions options;
  options.baud = baud;
  sim::VirtualTag tag(options);
  std::string error;
  if (!tag.Start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto port = OpenPort(tag.port_path(), baud, 300);
  if (!port) {
    state.SkipWithError("cannot open the virtual tag");
    return;
  }
  QuietUi ui;
  RealClock clock;
  TagLink link(ui, clock);
  link.SetPort(port.get());
  link.SetFirmwareVersion(213);

  // A framed send is the command, its payload and 2 more bytes. For the flash block, that is 1 + 6
  // + 2 = 9 sent and 257 received; 266 bytes at 19200 baud gives a line_ms of about 138.5.
  const std::size_t sent = exchange.raw ? 1 : 1 + exchange.payload.size() + 2;
  const std::size_t received = exchange.reply + 1;
  const double line_ms = static_cast<double>(sent + received) * 10.0 * 1000.0 / baud;
  // The buffer is allocated once, so no allocation falls inside the timed part.
  std::vector<std::uint8_t> reply(exchange.reply);
  double total_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (exchange.raw) {
      link.WriteRaw(&exchange.command, 1);
    } else {
      link.SendCommand(exchange.command, exchange.payload.data(), exchange.payload.size());
    }
    const std::size_t got = link.ReceiveReply(reply.data(), exchange.reply, true, 1);
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // break leaves the loop at once; the counters below are still set from the iterations done.
    if (got != exchange.reply) {
      state.SkipWithError("short reply");
      break;
    }
  }
  state.SetLabel(std::string(exchange.name) + " @" + std::to_string(baud));
  state.counters["line_ms"] = line_ms;
  // The average milliseconds per iteration divided by line_ms; zero iterations gives 0 instead of
  // a division by zero.
  state.counters["vs_line"] =
      state.iterations() > 0 ? total_ms / static_cast<double>(state.iterations()) / line_ms : 0;
  state.counters["bytes"] = static_cast<double>(sent + received);
}

// Six runs, two rates times three exchanges. Real time is used because most of a round trip is
// spent waiting on the port, not on the CPU.
BENCHMARK(BM_RoundTrip)
    ->ArgsProduct({{19200, 57600}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
