#pragma once
// A realistic compressed TDR stream of a chosen size: a multi-day deployment of
// a diving animal with dives and surface intervals, haul-outs, CTD profiles, GPS
// snapshots and accelerometer bursts. Used for tests, benchmarks, the fuzzer's
// seeds and the virtual tag's flash.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace morvane::tdr {

// Exactly `bytes` bytes: the stream, its END_OF_DATA code, then erased flash
// (0xFF) up to the size. The same seed gives the same bytes.
std::vector<std::uint8_t> MakeSampleDeployment(std::size_t bytes, std::uint32_t seed);

// The same bytes, handed to `sink` in pieces, so that large streams need no
// room in memory. Returns how many of them are recorded data (up to and with the
// END_OF_DATA code), as a tag reports its TDR bytes used.
std::size_t WriteSampleDeployment(
    std::size_t bytes, std::uint32_t seed,
    const std::function<void(const std::uint8_t*, std::size_t)>& sink);

}  // namespace morvane::tdr
