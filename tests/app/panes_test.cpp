/*
 * Tests the two text panes. StatusPane keeps the last six status lines, with line feeds stripped,
 * each cut to 35 characters. TrafficPane shows command and reply pairs in eight slots, newest
 * first. Each pair shows at most four bytes in hex. The reply's total byte count is added once the
 * next command starts the next slot.
 */
#include "app/panes.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {
namespace {

TEST(StatusPane, KeepsTheLastSixLinesCutToThirtyFiveCharacters) {
  struct Case {
    std::vector<std::string> messages;
    std::string expected;
  };
  // An empty message still takes a line of its own.
  const Case cases[] = {
      {{"one"}, "one\n"},
      {{"1", "2", "3", "4", "5", "6", "7"}, "2\n3\n4\n5\n6\n7\n"},
      {{"line\nfeeds\nremoved"}, "linefeedsremoved\n"},
      {{std::string(40, 'x')}, std::string(35, 'x') + "\n"},
      // Line feeds count towards the 35 characters looked at.
      {{std::string(10, '\n') + std::string(30, 'y')}, std::string(25, 'y') + "\n"},
      {{""}, "\n"},
  };
  for (const auto& c : cases) {
    StatusPane pane;
    for (const auto& m : c.messages) pane.Add(m);
    EXPECT_EQ(pane.Text(), c.expected) << c.messages.back();
  }
}

// Returns the line at a zero-based index of text, up to the next line feed.
std::string Line(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(TrafficPane, ShowsCommandAndReplyNewestFirstWithTheReplyCountAfterTheNextCommand) {
  TrafficPane pane;
  // The reply is 129 bytes: four leading bytes and spaces, recorded in two chunks of 100 and 29.
  const std::uint8_t command[] = {0x56, 0x98, 0x11};
  std::vector<std::uint8_t> reply(129, 0x20);
  reply[0] = 0x50, reply[1] = 0x65, reply[2] = 0x6C, reply[3] = 0x61;

  pane.Record(command, 3, true);
  pane.Record(reply.data(), 100, false);
  pane.Record(reply.data() + 100, 29, false);  // a later chunk only counts
  // Only the first chunk's first four bytes are shown, and "..." marks that there were more.
  EXPECT_EQ(Line(pane.Text(), 0), "569811: 50656C61...");

  const std::uint8_t next[] = {0x4F};
  pane.Record(next, 1, true);
  EXPECT_EQ(Line(pane.Text(), 0), "4F: ");
  // The count [129] covers both chunks and appears once the next command is recorded.
  EXPECT_EQ(Line(pane.Text(), 1), "569811: 50656C61... [129]");

  // No answer: the line closes with a count of 0.
  pane.Record(next, 1, true);
  EXPECT_EQ(Line(pane.Text(), 1), "4F:  [0]");
}

TEST(TrafficPane, KeepsEightSlotsAndClearsCompletely) {
  TrafficPane pane;
  // Ten commands fill eight slots, so 01 and 02 are pushed out. Slot 7 holds 03, closed with [0]
  // because no reply came.
  for (std::uint8_t b = 1; b <= 10; ++b) pane.Record(&b, 1, true);
  const std::string text = pane.Text();
  EXPECT_EQ(Line(text, 0), "0A: ");
  EXPECT_EQ(Line(text, 7), "03:  [0]");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);

  // Clear returns empty text and empties every slot. After one new command, the emptied slot
  // before it closes as ":  [0]" and the rest show ": ".
  EXPECT_EQ(pane.Clear(), "");
  const std::uint8_t b = 0x44;
  pane.Record(&b, 1, true);
  EXPECT_EQ(Line(pane.Text(), 0), "44: ");
  EXPECT_EQ(Line(pane.Text(), 1), ":  [0]");
  EXPECT_EQ(Line(pane.Text(), 2), ": ");
}

TEST(TrafficPane, ShortFormShowsAtMostFourBytes) {
  const std::uint8_t bytes[] = {0x01, 0xAB, 0xFF, 0x00, 0x10};
  // One byte shows one, four show all four, and five show the first four followed by "...".
  for (std::size_t n : {1u, 4u, 5u}) {
    TrafficPane pane;
    pane.Record(bytes, n, true);
    // Indexed by the byte count n; entries for counts not tested are unused.
    const std::string expected[] = {"", "01", "", "", "01ABFF00", "01ABFF00..."};
    EXPECT_EQ(Line(pane.Text(), 0), expected[n] + ": ");
  }
}

}  // namespace
}  // namespace morvane
