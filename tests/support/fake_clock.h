#pragma once
// A clock that stands still unless told to move, so that log records and
// clock displays can be compared with fixed texts.

#include "platform/clock.h"

namespace morvane::testing {

class FakeClock : public Clock {
 public:
  UtcTime now{2026, 12, 4, 20, 33, 40, 0, 5};
  std::uint64_t steady_ms = 0;

  UtcTime NowUtc() override { return now; }
  std::uint64_t SteadyMs() override { return steady_ms; }
  void SleepMs(unsigned ms) override { steady_ms += ms; }
};

}  // namespace morvane::testing
