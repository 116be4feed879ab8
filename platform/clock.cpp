/*
 * Backs the Clock interface with the machine's system and steady clocks through a single static
 * instance. It also converts time points into UtcTime fields and supplies the host name for the
 * action log.
 */
#include "platform/clock.h"

#include <time.h>
#include <unistd.h>

#include <climits>
#include <thread>

namespace morvane {

UtcTime ToUtc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto ms_total = duration_cast<milliseconds>(t.time_since_epoch()).count();
  time_t seconds = static_cast<time_t>(ms_total / 1000);
  long ms = static_cast<long>(ms_total % 1000);
  // Division truncates toward zero, so times before the epoch leave a negative remainder. For
  // example, -1500 ms gives -1 s and -500 ms, which is corrected to -2 s and 500 ms.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  struct tm parts {};
  gmtime_r(&seconds, &parts);
  UtcTime u;
  // struct tm counts years from 1900 and months from 0.
  u.year = static_cast<unsigned>(parts.tm_year + 1900);
  u.month = static_cast<unsigned>(parts.tm_mon + 1);
  u.day = static_cast<unsigned>(parts.tm_mday);
  u.hour = static_cast<unsigned>(parts.tm_hour);
  u.minute = static_cast<unsigned>(parts.tm_min);
  u.second = static_cast<unsigned>(parts.tm_sec);
  u.millisecond = static_cast<unsigned>(ms);
  u.day_of_week = static_cast<unsigned>(parts.tm_wday);
  return u;
}

namespace {

class MachineClock : public Clock {
 public:
  UtcTime NowUtc() override { return ToUtc(std::chrono::system_clock::now()); }
  std::uint64_t SteadyMs() override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void SleepMs(unsigned ms) override {
    // A zero wait returns at once without yielding.
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

Clock& SystemClock() {
  static MachineClock clock;
  return clock;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back so the name stays terminated if gethostname truncates it.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Unknown";
  // The action log keeps at most 80 characters of it.
  std::string host(name);
  if (host.size() > 79) host.resize(79);
  return host;
}

}  // namespace morvane
