/*
 * Checks the PTT helpers: the seven-character hex identity computed for a number, which texts pass
 * as a valid identity, and loading lines of number, hex and owner from one or more files into a
 * PttList. Each load appends to the same list, so a later file's entries follow the earlier ones
 * and a missing file adds nothing. Lookups then search that list by number.
 */
#include "config/ptt_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

// Every listed number from 1 to 32767 gets a seven-character identity, while 32768, 40000 and -1
// all give an empty string.
TEST(FormatPttHexTest, IdentitiesOfFifteenBitNumbers) {
  struct Case {
    std::int64_t number;
    const char* hex;
  };
  const Case cases[] = {
      {1, "00053FF"},     {100, "01908FF"},   {13579, "d42e3FF"}, {16383, "fffe7FF"},
      {16384, "00031FF"}, {20000, "38832FF"}, {32767, "fffd6FF"}, {32768, ""},
      {40000, ""},        {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPttHex(c.number), c.hex) << c.number;
}

// An empty text counts as valid. Otherwise the text needs exactly seven characters: five hex
// digits plus an accepted two-character ending. "ff" passes like "FF", but "a4" and "12" do not,
// and six or eight characters, or non-hex characters, fail.
TEST(IsValidPttHexTest, SevenHexDigitsWithAKnownSuffix) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},          {"01908FF", true},  {"01908ff", true},  {"0190813", true},
      {"01908a4", false},  {"01908Ad", true},  {"0190812", false}, {"1908FF", false},
      {"001908FF", false}, {"01908G0", false}, {"???????", false}, {"01908\xC3\xBF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidPttHex(c.text), c.valid) << c.text;
}

class PttListTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& content) {
    // The temporary ofstream is destroyed at the end of the statement, which flushes and closes
    // the file before the path is returned, so a following load sees all of the content.
    std::string path = dir_ / name;
    std::ofstream(path) << content;
    return path;
  }
  testing::TempDir dir_;
  PttList list_;
};

TEST_F(PttListTest, LoadsBothFilesInOrderAndRecomputesShortIdentities) {
  std::string ptts = Write("ptt_list.ini",
                           "13579 d42e3FF LAB1\n"
                           "100 ABCDEFG OWNER\n"
                           "40000 abcdef1 FAR\n"
                           "0 0000000 ZERO\n"
                           "junk line\n"
                           "\n"
                           "200\r\n"
                           "41000 123456789 AN_OWNER_NAME_LONGER_THAN_NINETEEN\n");
  std::string phones = Write("phone_list.ini", "100 01908FF PHONE\n");
  // The return value is the list's size after the load. Here five of the eight lines make entries.
  // The number 0 line, "junk line" and the blank line give none, while "200\r\n" still makes one.
  // The phone file then raises the size to 6, and the missing file leaves it at 6.
  EXPECT_EQ(LoadPttList(list_, ptts), 5u);
  EXPECT_EQ(LoadPttList(list_, phones), 6u);
  EXPECT_EQ(LoadPttList(list_, dir_ / "missing.ini"), 6u);

  ASSERT_EQ(list_.entries.size(), 6u);
  EXPECT_EQ(list_.entries[1].hex, "01908FF");  // computed, not the file's ABCDEFG
  EXPECT_EQ(list_.entries[2].hex, "abcdef1");  // beyond 15 bits: the file's text
  // The CRLF line yields number 200 with nothing after it.
  EXPECT_EQ(list_.entries[3].number, 200);
  EXPECT_EQ(list_.entries[3].owner, "");
  EXPECT_EQ(list_.entries[4].hex, "1234567");  // cut to what an entry holds
  // The 33-character owner keeps only its first 19 characters.
  EXPECT_EQ(list_.entries[4].owner, "AN_OWNER_NAME_LONGE");
  EXPECT_EQ(list_.entries[5].owner, "PHONE");
}

TEST_F(PttListTest, LookupTakesTheFirstEntryOfANumber) {
  // Number 100 appears in both files.
  LoadPttList(list_, Write("a.ini", "100 ABCDEFG OWNER\n40000 abcdef1 FAR\n"));
  LoadPttList(list_, Write("b.ini", "100 01908FF PHONE\n"));
  struct Case {
    std::int64_t number;
    bool found;
    const char* hex;
    const char* owner;
  };
  const Case cases[] = {
      {100, true, "01908FF", "OWNER"},
      {40000, true, "abcdef1", "FAR"},
      {0, false, "", ""},
      {555, false, "???????", "???????"},
  };
  for (const Case& c : cases) {
    PttLookup found = LookupPttByNumber(list_, c.number);
    EXPECT_EQ(found.found, c.found) << c.number;
    EXPECT_EQ(found.hex, c.hex) << c.number;
    EXPECT_EQ(found.owner, c.owner) << c.number;
  }
}

TEST_F(PttListTest, LongLinesAreReadInPieces) {
  // A line longer than a piece: its second piece is read as a line of its own.
  std::string line = "300 0000000 FIRST" + std::string(62, ' ') + "400 0000000 SECOND\n";
  LoadPttList(list_, Write("long.ini", line));
  ASSERT_EQ(list_.entries.size(), 2u);
  EXPECT_EQ(list_.entries[1].number, 400);
  EXPECT_EQ(list_.entries[1].owner, "SECOND");
}

}  // namespace
}  // namespace morvane
