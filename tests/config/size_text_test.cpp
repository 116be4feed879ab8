/*
 * Checks the text shown for a byte count and for a 16-bit status word, each over a table of
 * boundary cases.
 */
#include "config/size_text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(FormatSizeTest, Ranges) {
  struct Case {
    std::uint32_t bytes;
    const char* text;
  };
  // Zero prints a bare "0". Counts below 1000 print one decimal in kB, and 1000 up to 1023999
  // print whole kB. From 1024000, which is 1000 × 1024, the text shows one decimal in MB, up to
  // 4096.0 MB for the largest 32-bit count.
  const Case cases[] = {
      {0, "0"},
      {1, "0.1 kB"},
      {149, "0.1 kB"},
      {150, "0.1 kB"},
      {999, "1.0 kB"},
      {1000, "1 kB"},
      {1023999, "1000 kB"},
      {1024000, "1.0 MB"},
      {4194304, "4.0 MB"},
      {4294967295u, "4096.0 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(FormatStatusWordTest, Ranges) {
  struct Case {
    std::uint16_t status;
    const char* text;
  };
  // The values 0, 1 and 2 have names, and larger values print in decimal. From 0xEE00 up, the
  // result is an error text.
  const Case cases[] = {
      {0, "n/a"},        {1, "Dead"},          {2, "Fault"},         {3, "3"},
      {0xEDFF, "60927"}, {0xEE00, "Err eeff"}, {0xFF12, "Err ffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatStatusWord(c.status), c.text) << c.status;
}

}  // namespace
}  // namespace morvane
