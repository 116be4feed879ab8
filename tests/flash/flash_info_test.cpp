/*
 * Checks how the tag's flash-size replies are decoded and how a byte layout is built from them.
 * The two byte helpers write fields big-endian at fixed offsets. The parse functions read those
 * fields back into a FlashSizeReply. BuildFlashLayout then turns page numbers and page size into
 * byte regions for buffers, TDR data and debug text, and also produces log text. The layout tests
 * share one reply, Layout256, and each changes a single field to reach the empty and inverted
 * cases.
 */
#include "flash/flash_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {
namespace {

// Stores v most significant byte first, so 5000 becomes 00 00 13 88 at at..at+3; the vector must
// already hold at least at+4 bytes.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t v) {
  bytes[at] = static_cast<std::uint8_t>(v >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(v);
}

TEST(FlashInfoTest, ParsesTheFlashSizeReply) {
  // Bytes 20–21 and 34–37 stay zero and carry no field in this test.
  std::vector<std::uint8_t> reply(38, 0);
  Put32(reply, 0, 5000);
  Put32(reply, 4, 4000);
  Put32(reply, 8, 70000);
  Put16(reply, 12, 256);
  Put16(reply, 14, 3);
  Put16(reply, 16, 0xEE00);
  Put16(reply, 18, 1);
  Put32(reply, 22, 123456);
  Put32(reply, 26, 16);
  Put32(reply, 30, 3999);
  auto parsed = ParseFlashSizeReply(reply.data(), reply.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->debug_used, 5000u);
  EXPECT_EQ(parsed->debug_first_page, 4000u);
  EXPECT_EQ(parsed->debug_end_page, 70000u);
  EXPECT_EQ(parsed->page_size, 256);
  EXPECT_EQ(parsed->chip_status, (std::array<std::uint16_t, 3>{3, 0xEE00, 1}));
  EXPECT_EQ(parsed->tdr_used, 123456u);
  EXPECT_EQ(parsed->tdr_first_page, 16u);
  EXPECT_EQ(parsed->tdr_last_page, 3999u);
  // A reply one byte short of the 38 bytes is rejected as a whole, not parsed in part.
  EXPECT_FALSE(ParseFlashSizeReply(reply.data(), 37));
}

TEST(FlashInfoTest, WidensTheOlderReplies) {
  // The older form packs the page numbers into 16 bits, and parsing widens them into the same
  // FlashSizeReply.
  std::vector<std::uint8_t> reply(18, 0);
  Put32(reply, 0, 700);
  Put16(reply, 4, 4000);
  Put16(reply, 6, 4096);
  Put16(reply, 8, 264);
  Put16(reply, 10, 7);
  Put16(reply, 12, 8);
  Put16(reply, 14, 9);
  // Both lengths must agree: 10 against 10 and 18 against 18 parse, while 17 against 18 and 18
  // against 10 fail.
  auto parsed = ParseOldFlashReply(reply.data(), 18, 18);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->debug_used, 700u);
  EXPECT_EQ(parsed->debug_first_page, 4000u);
  EXPECT_EQ(parsed->debug_end_page, 4096u);
  EXPECT_EQ(parsed->page_size, 264);
  EXPECT_EQ(parsed->chip_status, (std::array<std::uint16_t, 3>{7, 8, 9}));

  // The 10-byte form has no chip statuses.
  auto short_form = ParseOldFlashReply(reply.data(), 10, 10);
  ASSERT_TRUE(short_form);
  EXPECT_EQ(short_form->chip_status, (std::array<std::uint16_t, 3>{0, 0, 0}));
  EXPECT_FALSE(ParseOldFlashReply(reply.data(), 17, 18));
  EXPECT_FALSE(ParseOldFlashReply(reply.data(), 18, 10));

  // Only bytes 0–7 carry fields: used as 32 bits, then first and last page as 16 bits each; the
  // 0xAA filler after them reaches no checked field.
  std::vector<std::uint8_t> tdr(16, 0xAA);
  Put32(tdr, 0, 1000);
  Put16(tdr, 4, 16);
  Put16(tdr, 6, 3999);
  AddOldTdrInfo(*parsed, tdr.data(), 16);
  EXPECT_EQ(parsed->tdr_used, 1000u);
  EXPECT_EQ(parsed->tdr_first_page, 16u);
  EXPECT_EQ(parsed->tdr_last_page, 3999u);
  FlashSizeReply untouched;
  // At 15 bytes the TDR block is too short, so the reply keeps its zero defaults.
  AddOldTdrInfo(untouched, tdr.data(), 15);
  EXPECT_EQ(untouched.tdr_used, 0u);
}

TEST(FlashInfoTest, CommandFormsFollowTheFirmware) {
  // The boundaries checked are these: the single flash-size command starts at firmware 141, the
  // 18-byte old reply at 87, and the separate TDR block at 84, with 141 no longer having that
  // block.
  EXPECT_FALSE(UsesFlashSizeCommand(140));
  EXPECT_TRUE(UsesFlashSizeCommand(141));
  EXPECT_EQ(OldFlashReplyLength(86), 10u);
  EXPECT_EQ(OldFlashReplyLength(87), 18u);
  EXPECT_FALSE(HasOldTdrInfo(83));
  EXPECT_TRUE(HasOldTdrInfo(84));
  EXPECT_FALSE(HasOldTdrInfo(141));
}

FlashSizeReply Layout256() {
  FlashSizeReply r;
  r.page_size = 256;
  r.tdr_first_page = 16;
  r.debug_first_page = 4000;
  r.debug_end_page = 4096;
  r.debug_used = 300;
  r.tdr_used = 5000;
  r.tdr_last_page = 3999;
  r.chip_status = {3, 4, 5};
  return r;
}

// Pages map to bytes as page × 256. Buffers are pages 0–15 (0..4095) and count as fully used. TDR
// pages 16–3999 end at 4000 × 256 − 1 = 1023999. Debug pages 4000–4095 give 1024000..1048575,
// which is 96 pages or 24576 bytes.
TEST(FlashLayoutTest, RegionsOfWholePages) {
  FlashLayout layout = BuildFlashLayout(Layout256());
  EXPECT_FALSE(layout.null_flash);
  const FlashMap& m = layout.map;
  EXPECT_EQ(m.buffers.start, 0u);
  EXPECT_EQ(m.buffers.end, 4095u);
  EXPECT_EQ(m.buffers.size, 4096u);
  EXPECT_EQ(m.buffers.used, 4096u);
  EXPECT_EQ(m.tdr.start, 4096u);
  EXPECT_EQ(m.tdr.end, 1023999u);
  EXPECT_EQ(m.tdr.used, 5000u);
  EXPECT_EQ(m.debug.start, 1024000u);
  EXPECT_EQ(m.debug.end, 1048575u);
  EXPECT_EQ(m.debug.size, 24576u);
  EXPECT_EQ(m.debug.used, 300u);
  EXPECT_EQ(layout.tdr_log, "first=16\nlast=3999\nused=5000\n");
  EXPECT_EQ(layout.flash_log,
            "page_size=256\nbuffer_pages=16\ntdr_pages=3984\nscratch_pages=96\n"
            "chip1=3\nchip2=4\nchip3=5");
}

// Three inputs all give null_flash, zeroed regions, no TDR log and the flagged page_size=0 line: a
// zero page size, the not-responding marker in debug_used, and a default reply.
TEST(FlashLayoutTest, NoPageSizeOrADeadFlashLeavesEveryRegionEmpty) {
  FlashSizeReply no_pages = Layout256();
  no_pages.page_size = 0;
  FlashSizeReply dead = Layout256();
  dead.debug_used = kFlashNotResponding;
  for (const FlashSizeReply& reply : {no_pages, dead, FlashSizeReply{}}) {
    FlashLayout layout = BuildFlashLayout(reply);
    EXPECT_TRUE(layout.null_flash);
    for (const FlashRegion* r : {&layout.map.buffers, &layout.map.tdr, &layout.map.debug}) {
      EXPECT_EQ(r->start, 0u);
      EXPECT_EQ(r->end, 0u);
      EXPECT_EQ(r->size, 0u);
      EXPECT_EQ(r->used, 0u);
    }
    EXPECT_FALSE(layout.tdr_log);
    EXPECT_EQ(layout.flash_log, "page_size=0 ***\n");
  }
}

// With first page 0 there is no buffer area, and the TDR area runs from byte 0 to the end of page
// 3999.
TEST(FlashLayoutTest, WithoutTdrInformationTheTdrAreaStartsAtPageZero) {
  FlashSizeReply r = Layout256();
  r.tdr_first_page = 0;
  r.tdr_used = 0;
  FlashLayout layout = BuildFlashLayout(r);
  EXPECT_EQ(layout.map.buffers.size, 0u);
  EXPECT_EQ(layout.map.buffers.end, 0u);
  EXPECT_EQ(layout.map.tdr.start, 0u);
  EXPECT_EQ(layout.map.tdr.end, 1023999u);
  EXPECT_EQ(layout.map.tdr.used, 0u);
}

// Inverted page pairs give zero-sized areas, not the huge sizes an unsigned 100 − 4000 would wrap
// to. Buffers still run up to page 5000, so their size is 1280000.
TEST(FlashLayoutTest, PagesInTheWrongOrderGiveEmptyAreasNotHugeOnes) {
  FlashSizeReply r = Layout256();
  r.debug_end_page = 100;   // before the debug area's first page
  r.tdr_first_page = 5000;  // after it
  FlashLayout layout = BuildFlashLayout(r);
  EXPECT_EQ(layout.map.debug.size, 0u);
  EXPECT_EQ(layout.map.tdr.size, 0u);
  EXPECT_EQ(layout.map.tdr.end, 0u);
  EXPECT_EQ(layout.map.buffers.size, 5000u * 256u);
  EXPECT_EQ(layout.flash_log,
            "page_size=256\nbuffer_pages=5000\ntdr_pages=0\nscratch_pages=0\n"
            "chip1=3\nchip2=4\nchip3=5");
}

}  // namespace
}  // namespace morvane
