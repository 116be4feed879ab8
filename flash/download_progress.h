#pragma once
// What the progress dialog shows while a download runs.

#include <cstdint>
#include <string>

namespace morvane {

// The bar's position, 0 to 100.
int ProgressPercent(std::uint32_t bytes_done, std::uint32_t byte_count);
// kB received, one decimal ("12.5").
std::string TransferredText(std::uint32_t bytes_done);
// Minutes and seconds left at the rate so far ("03:07"); "---:--" before
// anything has arrived or any time has passed.
std::string TimeRemainingText(std::uint32_t bytes_done, std::uint32_t byte_count,
                              std::uint64_t elapsed_ms);

inline constexpr const char* kNoTimeRemaining = "---:--";
// Shown instead of the time left while blocks keep failing.
inline constexpr const char* kStalledText = "stalled";

}  // namespace morvane
