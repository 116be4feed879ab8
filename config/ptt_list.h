#pragma once
// The workshop's register of Argos transmitter identities (PTTs): for a PTT
// number, its 7-character hexadecimal identity and its owner. Read from the PTT
// list and the phone list files, which share one format: per line a decimal
// number, the hex identity and a one-word owner, separated by blanks.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

inline constexpr std::size_t kPttHexLength = 7;
inline constexpr std::size_t kPttOwnerLength = 19;
// What the hex and owner boxes show for a number that is not in the register.
inline constexpr std::string_view kUnknownPtt = "???????";

struct PttEntry {
  std::int64_t number = 0;
  std::string hex;    // at most kPttHexLength characters
  std::string owner;  // at most kPttOwnerLength characters
};

// Entries of the PTT list first, then of the phone list, each in file order.
struct PttList {
  std::vector<PttEntry> entries;
};

// Appends the entries of one register file and returns the new count. A file
// that cannot be opened adds nothing. Lines without a number, or with number 0,
// are skipped; numbers below 0x8000 always get their computed identity. A hex
// or owner text too long for the entry is cut to fit.
std::size_t LoadPttList(PttList& list, const std::filesystem::path& file);

struct PttLookup {
  bool found = false;
  std::string hex;
  std::string owner;
};
// Number 0 gives empty texts; an unknown number gives kUnknownPtt for both.
// The first entry of a number wins.
PttLookup LookupPttByNumber(const PttList& list, std::int64_t number);

// The identity of a 15-bit PTT number: 14 data bits and six check bits as five
// lower-case hex digits, then "FF". Empty for numbers of 0x8000 and above.
std::string FormatPttHex(std::int64_t number);

// Empty (no PTT), or 7 hex digits ending in one of the identity suffixes.
bool IsValidPttHex(std::string_view text);

}  // namespace morvane
