/*
 * Turns the CTD sensor's reading reply into counts and a fluorescence value, and converts the
 * 25-byte calibration record to and from its text. A reply is read as five 16-bit integers, each
 * followed by one character of any kind, then a real number; the first step that fails ends the
 * parse and leaves the remaining fields at their defaults. The record holds the type byte, then
 * six big-endian floats at bytes 1, 5, 9, 13, 17 and 21.
 */
#include "instruments/ctd_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/c_number.h"
#include "platform/format_text.h"

namespace morvane {
namespace {

constexpr std::size_t kCalibrationChars = 100;

// One unsigned field as scanf's "%hu" reads it: blanks, a sign, digits;
// the value wraps to 16 bits. False when no digit is there.
bool ReadU16(std::string_view text, std::size_t& at, std::uint16_t& value) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t first_digit = at;
  std::uint16_t v = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    v = static_cast<std::uint16_t>(v * 10u + unsigned(text[at++] - '0'));
  if (at == first_digit) return false;
  // Negation is modulo 2^16: "-1" gives 65535, and "70000" wraps to 4464. A sign with no digit
  // after it fails, but leaves at past the blanks and the sign.
  value = negative ? static_cast<std::uint16_t>(0u - v) : v;
  return true;
}

// The one character between two fields.
bool SkipSeparator(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return false;
  // Any character counts as the separator; which one it is goes unchecked.
  ++at;
  return true;
}

// Assembles four bytes most significant first and copies the bits into a float, so the result does
// not depend on the host's byte order.
float GetF32(const std::uint8_t* p) {
  const std::uint32_t bits =
      std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void PutF32(std::uint8_t* p, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  p[0] = static_cast<std::uint8_t>(bits >> 24);
  p[1] = static_cast<std::uint8_t>(bits >> 16);
  p[2] = static_cast<std::uint8_t>(bits >> 8);
  p[3] = static_cast<std::uint8_t>(bits);
}

std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  for (char ch : text) {
    // Runs of separators give no empty token: "3;;1.5" yields "3" and "1.5".
    if (ch == ',' || ch == ';') {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

}  // namespace

CtdReading ParseCtdReading(std::string_view reply) {
  // The reply may carry anything after its text; it ends at its first zero.
  reply = reply.substr(0, std::min(reply.find('\0'), kCtdReadingChars));
  CtdReading r;
  std::uint16_t* integers[] = {&r.conductivity_counts, &r.temperature_counts, &r.pressure_counts,
                               &r.delay_ms, &r.calibrated};
  std::size_t at = 0;
  for (std::uint16_t* field : integers) {
    if (!ReadU16(reply, at, *field) || !SkipSeparator(reply, at)) return r;
  }
  // The std::string gives strtof the terminating zero a string_view lacks; with no number there,
  // end stays at the start and fluorescence keeps 0.
  const std::string rest(reply.substr(at));
  char* end = nullptr;
  const float fluorescence = std::strtof(rest.c_str(), &end);
  if (end != rest.c_str()) r.fluorescence = fluorescence;
  return r;
}

std::string CtdCalibrationText(const CtdCalibration& record) {
  float c[kCtdCoefficients];
  for (int i = 0; i < kCtdCoefficients; ++i) c[i] = GetF32(&record[1 + 4 * i]);
  return FormatText("%hu;%.7g;%.7g;%.7g;%.7g;%.7g;%.7g",
                             static_cast<unsigned short>(record[0]), c[0], c[1], c[2], c[3], c[4],
                             c[5]);
}

CtdCalibrationEntry ParseCtdCalibrationText(std::string_view text, int most_allowed) {
  CtdCalibrationEntry entry;
  const std::vector<std::string> tokens = Tokens(text.substr(0, kCalibrationChars));
  if (tokens.empty()) return entry;
  // The type is cut to its low byte: 300 becomes 44.
  entry.record[0] = static_cast<std::uint8_t>(ParseCLong(tokens[0]));
  int found = 0;
  for (std::size_t i = 1; i < tokens.size() && found < kCtdCoefficients; ++i, ++found) {
    const float coefficient = NarrowToFloat(ParseCDouble(tokens[i]));
    PutF32(&entry.record[1 + 4 * found], coefficient);
    // Places are c5 first: the first (6 - most allowed) must stay 0.
    if (found < kCtdCoefficients - most_allowed && coefficient != 0) entry.too_many = true;
  }
  // found stops at six, so later tokens are ignored; a type-only text gives kIllegal with every
  // coefficient 0. With most_allowed 4, found 0 and 1 (c5, c4) must be 0.
  entry.outcome =
      found < kCtdCoefficients ? CtdCalibrationEntry::kIllegal : CtdCalibrationEntry::kReady;
  return entry;
}

}  // namespace morvane
