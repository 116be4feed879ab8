#pragma once
// Numbers typed into the form are read as the C library reads them: leading
// blanks and a sign allowed, conversion stops at the first character that does
// not fit, and text without a number reads as 0.

#include <cstdint>
#include <string_view>

namespace morvane {

// As atol, without its undefined overflow: a value beyond the range of a
// 64-bit long saturates as strtol does.
long ParseCLong(std::string_view text);
// As atof.
double ParseCDouble(std::string_view text);

// Single precision as the hardware rounds it; values beyond its range become
// infinities rather than undefined behaviour.
float NarrowToFloat(double value);

// The integer part of a value, truncated towards zero, as a 64-bit two's
// complement number; NaN and values beyond that range give 0. Callers keep the
// low bits they need.
std::int64_t TruncateToInteger(double value);

}  // namespace morvane
