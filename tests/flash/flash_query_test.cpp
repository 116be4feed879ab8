/*
 * Drives QueryFlashInfo against a scripted tag. It checks which commands each firmware sends, how
 * the replies reach the layout, and what the main form and report callbacks show. ReplyingPort
 * answers each written command byte from a map and records the order of commands. The fixture
 * connects it through a TagLink, a headless copy of the main form, and a FlashQueryReport whose
 * callbacks collect warnings, status lines and logs as strings. Each test scripts replies, calls
 * Query with a firmware version, then compares the commands sent, the returned FlashLayout and the
 * form texts.
 */
#include "flash/flash_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "link/frame_checksum.h"
#include "link/link_ui.h"
#include "link/tag_link.h"
#include "platform/headless_ui.h"
#include "platform/serial_port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/queued_port.h"

namespace morvane {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// A tag that answers each bare command with its scripted reply and checksum.
class ReplyingPort : public testing::QueuedPort {
 public:
  // Only the first byte of a write counts as the command. A scripted reply is queued followed by
  // its FrameChecksum byte. An unscripted command gets no answer at all, which the query then
  // reports as no reply.
  bool Write(const std::uint8_t* data, std::size_t length) override {
    if (length == 0) return true;
    commands.push_back(data[0]);
    auto it = replies.find(data[0]);
    if (it != replies.end()) {
      const std::uint8_t checksum = FrameChecksum(it->second.data(), it->second.size());
      Queue(it->second.data(), it->second.size());
      Queue(&checksum, 1);
    }
    return true;
  }

  std::map<std::uint8_t, Bytes> replies;
  std::vector<std::uint8_t> commands;
};

class QuietUi : public LinkUi {
 public:
  void ShowStatus(std::string_view) override {}
  void ShowTraffic(const std::uint8_t*, std::size_t, bool) override {}
  void SetPortStatus(std::string_view) override {}
};

// Builds big-endian bytes from (value, width) pairs, so {{300, 4}, {256, 2}} gives 00 00 01 2C 01
// 00.
Bytes Be(std::initializer_list<std::pair<std::uint32_t, int>> fields) {
  Bytes bytes;
  for (auto [value, width] : fields)
    for (int i = width - 1; i >= 0; --i)
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

class FlashQueryTest : public ::testing::Test {
 protected:
  FlashQueryTest() : form_(MainFormTemplate()), link_(ui_, clock_) {
    link_.SetPort(&port_);
    report_.no_reply = [this](const std::string& text, const std::string& caption,
                              const std::string& status) {
      warnings_.push_back(caption + ": " + text);
      status_.push_back(status);
    };
    report_.status = [this](const std::string& line) { status_.push_back(line); };
    report_.log = [this](const std::string& key, const std::string& text) {
      logs_.push_back(key + "|" + text);
    };
    // The four save controls start disabled; a successful query must enable them.
    for (int id : {404, 414, 433, 197}) form_.SetEnabled(id, false);
  }

  // The firmware goes both to the link and to QueryFlashInfo, and the commands sent differ by it.
  FlashLayout Query(std::uint16_t firmware) {
    link_.SetFirmwareVersion(firmware);
    return QueryFlashInfo(link_, form_, firmware, report_);
  }
  std::string Text(int id) const { return form_.Text(id); }

  HeadlessForm form_;
  QuietUi ui_;
  testing::FakeClock clock_;
  ReplyingPort port_;
  TagLink link_;
  FlashQueryReport report_;
  std::vector<std::string> warnings_, status_, logs_;
};

TEST_F(FlashQueryTest, NewerFirmwareAnswersInOneReply) {
  // The 38 bytes of the newer layout are: three 32-bit debug fields, page size, three chip
  // statuses, a 2-byte gap, three 32-bit TDR fields and 4 trailing bytes.
  port_.replies[0xF4] = Be({{300, 4},
                            {4000, 4},
                            {4096, 4},
                            {256, 2},
                            {3, 2},
                            {0xEE00, 2},
                            {1, 2},
                            {0, 2},
                            {5000, 4},
                            {16, 4},
                            {3999, 4},
                            {0, 4}});
  FlashLayout layout = Query(150);
  EXPECT_THAT(port_.commands, ElementsAre(0xF4));
  EXPECT_TRUE(warnings_.empty());
  EXPECT_EQ(layout.map.tdr.end, 1023999u);
  EXPECT_THAT(logs_, ElementsAre("TDR|first=16\nlast=3999\nused=5000\n",
                                 "FLASH|page_size=256\nbuffer_pages=16\ntdr_pages=3984\n"
                                 "scratch_pages=96\nchip1=3\nchip2=60928\nchip3=1"));
  // Sizes show as bytes over 1024. The TDR area's 1019904 bytes give 996 kB, 5000 used bytes round
  // to 5 kB, and 300 debug bytes keep one decimal as 0.3 kB.
  EXPECT_EQ(Text(436), "3");
  EXPECT_EQ(Text(437), "Err eeff");
  EXPECT_EQ(Text(435), "Dead");
  EXPECT_EQ(Text(350), "996 kB");
  EXPECT_EQ(Text(231), "5 kB");
  EXPECT_EQ(Text(361), "24 kB");
  EXPECT_EQ(Text(213), "0.3 kB");
  EXPECT_EQ(Text(343), "4 kB");
  EXPECT_EQ(Text(163), "4 kB");
  for (int id : {404, 414, 433, 197}) EXPECT_TRUE(form_.Enabled(id)) << id;
}

TEST_F(FlashQueryTest, OlderFirmwareAnswersInTwoPieces) {
  // This is the 10-byte form that firmware 86 expects; it has no chip statuses, so those texts
  // read n/a.
  port_.replies[0xF0] = Be({{300, 4}, {4000, 2}, {4096, 2}, {256, 2}});  // 10 bytes
  // The 16-byte TDR block, which comes from the separate 0xF1 command.
  port_.replies[0xF1] = Be({{5000, 4}, {16, 2}, {3999, 2}, {0, 4}, {0, 4}});
  FlashLayout layout = Query(86);
  EXPECT_THAT(port_.commands, ElementsAre(0xF0, 0xF1));
  EXPECT_EQ(layout.map.tdr.start, 4096u);
  EXPECT_EQ(layout.map.tdr.used, 5000u);
  for (int id : {436, 437, 435}) EXPECT_EQ(Text(id), "n/a") << id;
}

TEST_F(FlashQueryTest, FirmwareBefore84HasNoTdrInformation) {
  port_.replies[0xF0] = Be({{300, 4}, {4000, 2}, {4096, 2}, {256, 2}});
  // Firmware 83 sends only 0xF0. The TDR area therefore starts at byte 0 and spans 4000 pages of
  // 256 bytes, and the TDR texts are disabled.
  FlashLayout layout = Query(83);
  EXPECT_THAT(port_.commands, ElementsAre(0xF0));
  EXPECT_EQ(layout.map.tdr.start, 0u);
  EXPECT_EQ(layout.map.tdr.used, 0u);
  EXPECT_EQ(layout.map.tdr.size, 4000u * 256u);
  EXPECT_FALSE(form_.Enabled(350));
  EXPECT_FALSE(form_.Enabled(231));
  // A newer tag afterwards gets its TDR texts back.
  port_.replies[0xF4] = Bytes(38, 0);
  Query(150);
  EXPECT_TRUE(form_.Enabled(350));
  EXPECT_TRUE(form_.Enabled(231));
}

TEST_F(FlashQueryTest, NoReplyLeavesAnEmptyMapAndEverySaveOff) {
  // The controls are enabled first, so the test can show that a failed query switches them off.
  for (int id : {404, 414, 433, 197}) form_.SetEnabled(id, true);
  struct Case {
    std::uint16_t firmware;
    const char* warning;
    const char* status;
  };
  // Firmware 150 names the flash-size command in its warning; firmware 120, on the older path,
  // gives the generic one.
  const Case cases[] = {
      {150, "Communication error: No reply to MV_FLASH_SIZE", "MV_FLASH_SIZE: no reply"},
      {120, "Communication error: No reply", "No reply from tag"},
  };
  for (const Case& c : cases) {
    warnings_.clear();
    status_.clear();
    logs_.clear();
    FlashLayout layout = Query(c.firmware);
    EXPECT_THAT(warnings_, ElementsAre(c.warning));
    // Each failure reports the missing reply, then the null-size line, and logs only the flagged
    // page_size=0 text.
    EXPECT_THAT(status_, ElementsAre(c.status, "Null flash size from tag"));
    EXPECT_THAT(logs_, ElementsAre("FLASH|page_size=0 ***\n"));
    EXPECT_EQ(layout.map.debug.size, 0u);
    for (int id : {404, 414, 433, 197}) EXPECT_FALSE(form_.Enabled(id)) << id;
    // Size texts read --- and used texts are cleared.
    for (int id : {350, 361, 343}) EXPECT_EQ(Text(id), "---") << id;
    for (int id : {231, 213, 163}) EXPECT_EQ(Text(id), "") << id;
  }
}

// Page size 0 is not a communication error: it raises no warning, only the null-size status.
TEST_F(FlashQueryTest, PageSizeZeroIsNoInformation) {
  port_.replies[0xF4] = Be({{300, 4},
                            {4000, 4},
                            {4096, 4},
                            {0, 2},
                            {3, 2},
                            {4, 2},
                            {5, 2},
                            {0, 2},
                            {5000, 4},
                            {16, 4},
                            {3999, 4},
                            {0, 4}});
  FlashLayout layout = Query(150);
  EXPECT_TRUE(warnings_.empty());
  EXPECT_THAT(status_, ElementsAre("Null flash size from tag"));
  EXPECT_EQ(layout.map.buffers.size, 0u);
  EXPECT_EQ(layout.map.tdr.size, 0u);
  EXPECT_EQ(Text(436), "-");  // chip texts keep what they showed
}

}  // namespace
}  // namespace morvane
