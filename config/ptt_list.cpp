/*
 * Loads and queries the PTT register. LoadPttList reads a file line by line, cuts each line into
 * 79-character pieces and hands each piece to AddPiece, which parses number, hex and owner and
 * appends an entry. Lookups scan the entries in order. FormatPttHex computes the identity for
 * numbers below 0x8000, so the stored hex text is used only for other numbers. IsValidPttHex
 * checks a typed identity's length, digits and suffix.
 */
#include "config/ptt_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morvane {
namespace {

// Register lines are read in pieces of this many characters; a longer line
// counts as several pieces, as it always has.
constexpr std::size_t kPieceLength = 79;

// Fields are separated by blanks, and missing ones stay empty: "1234 x Ship" gives number 1234,
// whose hex is then computed rather than taken from "x".
void AddPiece(PttList& list, const std::string& piece) {
  std::istringstream fields(piece);
  std::string number_text, hex, owner;
  fields >> number_text >> hex >> owner;
  if (number_text.empty()) return;
  const char* begin = number_text.c_str();
  char* end = nullptr;
  // strtoll accepts a sign and stops at the first non-digit, so "12ab" gives 12; text without
  // digits leaves end at begin and is skipped, as is 0.
  long long number = std::strtoll(begin, &end, 10);
  if (end == begin || number == 0) return;
  PttEntry entry;
  entry.number = number;
  // Negative numbers and numbers from 0x8000 up keep the file's hex text.
  entry.hex = (number > 0 && number < 0x8000) ? FormatPttHex(number) : hex.substr(0, kPttHexLength);
  entry.owner = owner.substr(0, kPttOwnerLength);
  list.entries.push_back(std::move(entry));
}

}  // namespace

std::size_t LoadPttList(PttList& list, const std::filesystem::path& file) {
  std::ifstream in(file);
  // A file that cannot be opened leaves the list as it was and still reports its count.
  if (!in) return list.entries.size();
  std::string line;
  while (std::getline(in, line)) {
    // Dropping the CR of a CRLF ending makes such blank lines count as empty and keeps piece
    // boundaries on the visible text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // A 200-character line is split at 0, 79 and 158, so a field that crosses a boundary is parsed
    // as two fragments in separate pieces.
    for (std::size_t at = 0; at < line.size(); at += kPieceLength)
      AddPiece(list, line.substr(at, kPieceLength));
  }
  return list.entries.size();
}

PttLookup LookupPttByNumber(const PttList& list, std::int64_t number) {
  // 0 means no PTT, answered without searching.
  if (number == 0) return {false, "", ""};
  auto it = std::find_if(list.entries.begin(), list.entries.end(),
                         [number](const PttEntry& e) { return e.number == number; });
  if (it == list.entries.end()) return {false, std::string(kUnknownPtt), std::string(kUnknownPtt)};
  // Below 0x8000 the computed identity wins even if the entry holds another text.
  std::string hex = (number > 0 && number < 0x8000) ? FormatPttHex(number) : it->hex;
  return {true, std::move(hex), it->owner};
}

std::string FormatPttHex(std::int64_t number) {
  if (number < 0 || number >= 0x8000) return "";
  unsigned n = static_cast<unsigned>(number);
  // d[1] is bit 13 of the number, d[14] bit 0.
  std::array<unsigned, 15> d{};
  for (int i = 1; i <= 14; ++i) d[i] = (n >> (14 - i)) & 1u;
  unsigned p1 = d[1] ^ d[2] ^ d[3] ^ d[5] ^ d[6] ^ d[7] ^ d[10] ^ d[11] ^ d[13];
  unsigned p3 = d[1] ^ d[4] ^ d[6] ^ d[8] ^ d[9] ^ d[10] ^ d[11] ^ d[12];
  unsigned p4 = d[1] ^ d[2] ^ d[5] ^ d[7] ^ d[9] ^ d[10] ^ d[11] ^ d[12] ^ d[13];
  unsigned p5 = d[2] ^ d[3] ^ d[6] ^ d[8] ^ d[10] ^ d[11] ^ d[12] ^ d[13] ^ d[14];
  unsigned p2, p6;
  // With bit 14 set, p1 is inverted and p2 and p6 are built from the inverted p1; below it they
  // use their own equations.
  if (n < 0x4000) {
    p2 = d[1] ^ d[2] ^ d[3] ^ d[4] ^ d[6] ^ d[7] ^ d[8] ^ d[11] ^ d[12] ^ d[14];
    p6 = d[1] ^ d[2] ^ d[4] ^ d[5] ^ d[6] ^ d[9] ^ d[10] ^ d[12] ^ d[14];
  } else {
    p1 ^= 1u;
    p2 = p1 ^ d[4] ^ d[5] ^ d[8] ^ d[10] ^ d[12] ^ d[13] ^ d[14];
    p6 = p1 ^ d[3] ^ d[4] ^ d[7] ^ d[9] ^ d[11] ^ d[12] ^ d[13] ^ d[14];
  }
  unsigned check = (p1 << 5) | (p2 << 4) | (p3 << 3) | (p4 << 2) | (p5 << 1) | p6;
  // Bit 14 only selects the equations. The value is the low 14 data bits shifted left by six plus
  // the six check bits, at most 0xFFFFF, so "%05lx" always gives five digits. For number 1 only
  // d[14] is set, so p2, p5 and p6 are 1, the check is 16 + 2 + 1 = 19 and the value 64 + 19 = 83,
  // giving "00053FF".
  unsigned long value = (n & 0x3FFFu) * 64ul + check;
  char text[16];
  std::snprintf(text, sizeof text, "%05lxFF", value);
  return text;
}

bool IsValidPttHex(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() != kPttHexLength) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  static constexpr std::string_view kSuffixes[] = {"FF", "00", "13", "26", "35", "4C",
                                                   "5F", "6A", "79", "8B", "98", "AD",
                                                   "BE", "C7", "D4", "E1", "F2"};
  // Only characters 5 and 6 are compared, upper-cased, so "00053ff" passes through the "FF" entry.
  std::string suffix{static_cast<char>(std::toupper(static_cast<unsigned char>(text[5]))),
                     static_cast<char>(std::toupper(static_cast<unsigned char>(text[6])))};
  return std::find(std::begin(kSuffixes), std::end(kSuffixes), suffix) != std::end(kSuffixes);
}

}  // namespace morvane
